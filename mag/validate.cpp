/*
 * Decides whether a record's data may be filed and shows the box that tells the user what stopped
 * it. The conditions stand in ordered tables, each pairing a test with its message, and
 * first_failed walks a table until a test fails. The order matters: a blank field is caught before
 * its length or value is judged, so the message names the nearest cause. The filing writer asks
 * for the problem first, settles the records already gathered, and only then calls a box.
 */
#include "mag/validate.h"

#include <algorithm>
#include <string>

#include "returns/checks.h"
#include "toolkit/msgbox.h"

namespace {

// Counts digits wherever they stand, so dashes do not matter: 12-3456789 counts as 9.
template <std::size_t N>
int digits(const char (&slot)[N]) {
    return digit_count(slot_text(slot));
}

// A code as the record carries it: the text before the editor's placeholder underscores, without
// blanks at its ends.
template <std::size_t N>
std::string_view code(const char (&slot)[N]) {
    // A slot holding a blank, a 6 and an underscore gives the one character 6, and a slot of
    // underscores gives an empty text. The scan also stops at the slot's end, so a full slot needs
    // no terminating zero. The result points into the slot and is valid only as long as the record
    // is.
    std::size_t begin = 0, end = 0;
    while (end < N && slot[end] != '\0' && slot[end] != '_') ++end;
    while (begin < end && slot[begin] == ' ') ++begin;
    while (end > begin && slot[end - 1] == ' ') --end;
    return {slot + begin, end - begin};
}
// A code given (not blank) that is not a whole code of its width: it would be written short.
template <std::size_t N>
bool short_code(const char (&slot)[N], std::size_t width) {
    // A blank slot passes, because a form may use only one of its two lines and missing codes have
    // their own checks.
    return !is_blank(slot) && code(slot).size() != width;
}
// An empty text passes too, since 0 equals 0.
bool all_digits(std::string_view text) { return digit_count(text) == int(text.size()); }
// A code given that the entry screen's list refuses (or that is not digits).
template <std::size_t N>
bool unlisted(const char (&slot)[N], bool (*listed)(int)) {
    if (is_blank(slot)) return false;
    const std::string_view c = code(slot);
    // The digits are tested first, so code_value is only called on text made of digits alone.
    return !(all_digits(c) && listed(code_value(c)));
}
template <std::size_t N>
bool unlisted_country(const char (&slot)[N]) {
    // Country codes are looked up as text, not as a number, so unlisted cannot serve for them.
    return !is_blank(slot) && !country_code_ok(code(slot));
}

// Gathers the three arguments of transmitter_problem into one object, as a check takes a single
// one. tx is a reference, so the object must not outlive the caller's transmitter.
struct TransmitterData {
    bool type_marked;
    const Transmitter& tx;
    std::string_view tcc;
};

// fails is a plain function pointer, which lets the tables be constants, but also means that a
// test can capture nothing and sees only the record it is given.
template <typename T>
struct Check {
    bool (*fails)(const T&);
    const char* message;
};

using TxCheck = Check<TransmitterData>;
// An IDN is judged by its digits, so dashes are allowed, while the control code is judged by its
// number of characters, so letters pass.
constexpr TxCheck kTransmitterChecks[] = {
    {[](const TransmitterData& d) { return !d.type_marked; },
     "You MUST mark one of the four types (Original, Correction,etc)."},
    {[](const TransmitterData& d) { return is_blank(d.tx.name); }, "MISSING TRANSMITTER NAME"},
    {[](const TransmitterData& d) { return is_blank(d.tx.idn); }, "MISSING TRANSMITTER IDN"},
    {[](const TransmitterData& d) { return digit_count(d.tx.idn) != 9; }, "TRANSMITTER IDN, IMPROPER LENGTH"},
    {[](const TransmitterData& d) { return is_blank(d.tx.street); }, "MISSING TRANSMITTER STREET"},
    {[](const TransmitterData& d) { return is_blank(d.tx.city); }, "MISSING TRANSMITTER CITY"},
    {[](const TransmitterData& d) { return is_blank(d.tx.state); }, "MISSING TRANSMITTER STATE"},
    {[](const TransmitterData& d) { return is_blank(d.tx.zip); }, "MISSING TRANSMITTER ZIP"},
    {[](const TransmitterData& d) { return is_blank(d.tcc); }, "TRANSMITTER CONTROL CODE MISSING"},
    {[](const TransmitterData& d) { return d.tcc.size() != 5; }, "INCORRECT LENGTH TRANSMITTER CONTROL CODE"},
};

using FormCheck = Check<Record1042S>;
// A code that may stand on either line is missing only when both are blank, and the later tests
// then judge whichever is given. A two-character income code with one character typed is therefore
// reported as incomplete, before the list is consulted. The agent IDN needs no separate blank
// test, since a blank one has 0 digits and not 9.
constexpr FormCheck kRecipientChecks[] = {
    {[](const Record1042S& f) { return is_blank(f.recipient_last_name); }, "MISSING RECIPIENT NAME"},
    {[](const Record1042S& f) {
         // The street is required, but either a city or a province is enough beside it.
         return is_blank(f.recipient_street) || (is_blank(f.recipient_city) && is_blank(f.recipient_province));
     },
     "MISSING/INCOMPLETE RECIPIENT ADDRESS"},
    {[](const Record1042S& f) { return is_blank(f.line1_income_code) && is_blank(f.line2_income_code); },
     "MISSING INCOME CODE"},
    {[](const Record1042S& f) { return short_code(f.line1_income_code, 2) || short_code(f.line2_income_code, 2); },
     "INCOMPLETE INCOME CODE"},
    {[](const Record1042S& f) {
         return unlisted(f.line1_income_code, income_code_ok) || unlisted(f.line2_income_code, income_code_ok);
     },
     "INCORRECT INCOME CODE"},
    {[](const Record1042S& f) { return is_blank(f.recipient_code); }, "MISSING RECIPIENT CODE"},
    {[](const Record1042S& f) { return code(f.recipient_code).size() != 2; }, "INCOMPLETE RECIPIENT CODE"},
    {[](const Record1042S& f) { return unlisted(f.recipient_code, recipient_code_ok); }, "INCORRECT RECIPIENT CODE"},
    {[](const Record1042S& f) { return is_blank(f.line1_country_code) && is_blank(f.line2_country_code); },
     "MISSING COUNTRY CODE"},
    {[](const Record1042S& f) { return short_code(f.line1_country_code, 2) || short_code(f.line2_country_code, 2); },
     "INCOMPLETE COUNTRY CODE"},
    {[](const Record1042S& f) {
         return unlisted_country(f.line1_country_code) || unlisted_country(f.line2_country_code);
     },
     "INCORRECT COUNTRY CODE"},
    {[](const Record1042S& f) { return is_blank(f.recipient_country); }, "MISSING COUNTRY NAME"},
    {[](const Record1042S& f) { return digits(f.agent_idn) != 9; }, "MISSING/INCORRECT AGENT IDN LISTED"},
    {[](const Record1042S& f) { return !is_blank(f.recipient_idn) && digits(f.recipient_idn) != 9; },
     "INCOMPLETE RECIPIENT IDN"},
    {[](const Record1042S& f) { return is_blank(f.line1_exemption_code) && is_blank(f.line2_exemption_code); },
     "MISSING EXEMPTION CODE"},
    {[](const Record1042S& f) {
         // A wrong width and a code outside the list share one message here, as they do for the
         // rate below.
         return short_code(f.line1_exemption_code, 1) || short_code(f.line2_exemption_code, 1) ||
                unlisted(f.line1_exemption_code, exemption_code_ok) ||
                unlisted(f.line2_exemption_code, exemption_code_ok);
     },
     "INCORRECT EXEMPTION CODE"},
    {[](const Record1042S& f) { return is_blank(f.line1_tax_rate) && is_blank(f.line2_tax_rate); },
     "MISSING RATE CODE"},
    {[](const Record1042S& f) {
         return short_code(f.line1_tax_rate, 2) || short_code(f.line2_tax_rate, 2) ||
                unlisted(f.line1_tax_rate, tax_rate_ok) || unlisted(f.line2_tax_rate, tax_rate_ok);
     },
     "INCORRECT RATE CODE"},
};

constexpr FormCheck kSplitChecks[] = {
    {[](const Record1042S& f) { return is_blank(f.line1_tax_rate) || is_blank(f.line2_tax_rate); }, "MISSING TAX RATE"},
    {[](const Record1042S& f) { return is_blank(f.line1_income_code) || is_blank(f.line2_income_code); },
     "MISSING INCOME CODE"},
    {[](const Record1042S& f) { return is_blank(f.line1_country_code) || is_blank(f.line2_country_code); },
     "MISSING COUNTRY CODE"},
};

using AgentCheck = Check<Record1042>;
constexpr AgentCheck kAgentChecks[] = {
    {[](const Record1042& r) { return is_blank(r.agent_name); }, "MISSING NAME AGENT"},
    {[](const Record1042& r) { return is_blank(r.agent_street) || is_blank(r.agent_city); },
     "MISSING OR INCOMPLETE AGENT ADDRESS"},
    {[](const Record1042& r) { return is_blank(r.agent_idn); }, "MISSING AGENT IDN"},
    {[](const Record1042& r) { return digits(r.agent_idn) != 9; }, "INCORRECT AGENT IDN"},
};

// T is deduced from both the table and the data, so a table cannot be run against the wrong kind
// of record. The message returned is a string literal and outlives the data checked.
template <typename T, std::size_t N>
const char* first_failed(const Check<T> (&checks)[N], const T& data) {
    for (const Check<T>& c : checks)
        if (c.fails(data)) return c.message;
    return nullptr;
}

// The lines both report boxes end with.
constexpr MsgLine kAdvice[] = {
    {2, 6, "This information is a required part of the record.  Please"},
    {2, 7, "verify this information before restarting the mag filing process."},
    {2, 8, "Erase or reformat any disks processed to this point, and begin"},
    {2, 9, "with empty disks when you restart the mag filing process."},
    {2, 10, "              << PRESS ANY KEY TO CONTINUE>>"},
};

// head holds the lines above the advice and has to stay above row 6, where the advice begins.
void report(const char* title, std::initializer_list<MsgLine> head) {
    // Room for the five advice lines and at most four of head; the copy loop does not check this.
    // box_missing fills 2 + 5 = 7 of them and box_missing_at 3 + 5 = 8, and n passes on the number
    // filled.
    MsgLine lines[std::size(kAdvice) + 4];
    int n = 0;
    for (const MsgLine& l : head) lines[n++] = l;
    for (const MsgLine& l : kAdvice) lines[n++] = l;
    msg_box({10, 5, 70, 10, title}, lines, n);
}

}  // namespace

int digit_count(std::string_view text) {
    // The plain range test counts only the ten ASCII digits, whatever the locale, and simply skips
    // accented or negative characters.
    return int(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

const char* transmitter_problem(bool type_marked, const Transmitter& tx, std::string_view tcc) {
    return first_failed(kTransmitterChecks, TransmitterData{type_marked, tx, tcc});
}

const char* recipient_problem(const Record1042S& form) { return first_failed(kRecipientChecks, form); }
const char* split_problem(const Record1042S& form) { return first_failed(kSplitChecks, form); }
const char* agent_problem(const Record1042& payer) { return first_failed(kAgentChecks, payer); }

void box_missing(const char* message) {
    // Kept in a named string so that the pointer given to the message line stays valid while the
    // box is up.
    std::string line = std::string(" ") + message;
    report(message, {{2, 2, "Information identified below is not present:"}, {2, 4, line.c_str()}});
}

void box_missing_at(int form_number, const char* message) {
    // This text has 28 characters before the number and starts at column 2, so the number begins
    // at column 30. The rest of the sentence is placed separately at column 34 of the same row,
    // which leaves four columns for the number.
    std::string first = "Information at recordnumber " + std::to_string(form_number);
    std::string second = std::string("not present.  The absent information is ") + message;
    report("1042", {{2, 2, first.c_str()}, {34, 2, "in the form identified above is"}, {2, 3, second.c_str()}});
}
