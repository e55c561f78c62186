// The filing-information pages: their field tables, filer_hook with its message boxes, the page
// loop and the payer-file pick of page 4.

#include "mag/info_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "returns/checks.h"
#include "forms/page.h"
#include "mag/maginfo.h"
#include "mag/magmedia.h"
#include "toolkit/file_label.h"
#include "toolkit/calc.h"
#include "toolkit/form_status.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/msgbox.h"
#include "toolkit/picker.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// One line of a page: a prompt, and the field of MagInfo after it (width 0: prompt only).
struct PageLine {
    int col, row;
    const char* prompt;
    int offset;  // of the field in MagInfo; kNone for a prompt-only line
    int width;
};
constexpr int kNone = -1;
// Yields a byte offset instead of a pointer, so the page tables can be constants that belong to no
// particular MagInfo; field_of turns the offset back into an address once the instance is known.
#define AT(field) int(offsetof(MagInfo, field))

// The bracket that closes a box is the start of the next entry's prompt: "] Original  [" closes
// the box of original_x and opens that of replacement_x. Removing or moving an entry therefore
// also changes how its neighbour looks.
const PageLine kPage1[] = {
    {2, 2, "                    MAGNETIC MEDIA FILING PROCEDURE - 1042S", kNone, 0},
    {2, 4, " Some additional information is REQUIRED for mag media filing:", kNone, 0},
    {2, 5, " Please check this screen and the following three pages.", kNone, 0},
    {2, 7, " Type of files represented by this transmittal:", kNone, 0},
    {2, 8, " [", AT(original_x), 1},
    {6, 8, "] Original  [", AT(replacement_x), 1},
    {22, 8, "] Replacement  [", AT(correction_x), 1},
    {41, 8, "] Correction  [", AT(test_x), 1},
    {59, 8, "] Test", kNone, 0},
    {2, 9, " Name of transmitter", AT(transmitter_name), 40},
    {2, 10, " Name of person to contact regarding magnetic/electronic files:", kNone, 0},
    {2, 11, "", AT(contact_name), 30},
    {2, 12, " Phone number: (", AT(phone_area), 3},
    {22, 12, ")", AT(phone_number), 7},
    {2, 14, " Name and address of person to whom problem files are to be returned.", kNone, 0},
    {2, 15, " (Name,street,city,state, and ZIP code):", kNone, 0},
    {2, 16, "", AT(return_name), 30},
    {2, 17, "", AT(return_street), 15},
    {20, 17, "", AT(return_city), 14},
    {36, 17, ",", AT(return_state), 2},
    {40, 17, "", AT(return_zip), 9},
    {2, 18, " Cartridge filers only:  ", kNone, 0},
    {2, 19, " [", AT(track36_x), 1},
    {6, 19, "] 36 track       [", AT(track18_x), 1},
    {27, 19, "] 18 track", kNone, 0},
    {2, 20, " Electronic filers only: ", kNone, 0},
    {2, 21, " [", AT(protocol3780_x), 1},
    {6, 21, "] 3780 Protocols [", AT(irp_bbs_x), 1},
    {27, 21, "] IRP-BBS", kNone, 0},
    {2, 22, " If you will be using IRP-BBS, enter the name of the file you will be", kNone, 0},
    {2, 23, " transmitting", AT(bbs_file_name), 12},
    {2, 24, " PGDN FOR NEXT PAGE", kNone, 0},
};

const PageLine kPage2[] = {
    {2, 3, "> Payer Name Control from 1099 package label :", AT(payer_name_control), 4},
    {2, 4, "> Transmitter Control Code assigned by IRS   :", AT(tcc), 5},
    {2, 5, "What is the capacity of the 3 1/2\" or 5 1/4\" disk you will be using?", kNone, 0},
    {2, 6, "1.44M [", AT(cap_144m_x), 1},
    {11, 6, "]", kNone, 0},
    {20, 6, "1.2M [", AT(cap_12m_x), 1},
    {28, 6, "]", kNone, 0},
    {34, 6, "360K [", AT(cap_360k_x), 1},
    {43, 6, "]", kNone, 0},
    {50, 6, "HD [", AT(cap_hd_x), 1},
    {57, 6, "]", kNone, 0},
    {2, 8, "Answer the following by placing an X in the box if it applies:", kNone, 0},
    {2, 9, "> Is the payer a foreign corporation and income being paid to a U.S.", kNone, 0},
    {2, 10, "  resident?                              Yes [", AT(foreign_corp_x), 1},
    {50, 10, " ]", kNone, 0},
    {2, 11, "> Is a Service Bureau involved in the preparation/submission of this file?", kNone, 0},
    {2, 12, "                                         Yes [", AT(bureau_involved_x), 1},
    {50, 12, " ]", kNone, 0},
    {2, 14, "> If you are TRANSMITTING this file to IRS for the payer, are you-", kNone, 0},
    {2, 15, "  1. A transfer agent :                  Yes [", AT(transfer_agent_x), 1},
    {50, 15, " ]", kNone, 0},
    {2, 16, "     The transfer agent or paying agent is the entity who has been", kNone, 0},
    {2, 17, "     contracted or authorized by the payer to perform the services of", kNone, 0},
    {2, 18, "     PAYING AND REPORTING backup withholding (Form 941).  The payer may", kNone, 0},
    {2, 19, "     be required to submit to IRS a Form 2678, Employer Appointment of", kNone, 0},
    {2, 20, "     Agent Under Section 3504 of the Internal Revenue Code, which notifies", kNone, 0},
    {2, 21, "     IRS of the transfer agent relationship.", kNone, 0},
    {2, 24, " PGDN FOR NEXT PAGE", kNone, 0},
};

// The boxes here form one group with the transfer agent box of the page before. filer_hook reads
// the marks from MagInfo and not from the screen, so a mark on one page counts against a mark on
// the other.
const PageLine kPage3[] = {
    {2, 3, "   2. Service Bureau   :                 Yes [", AT(service_bureau_x), 1},
    {50, 3, " ]", kNone, 0},
    {2, 4, "      Person or organization with whom the payer has a contract to PREPARE", kNone, 0},
    {2, 5, "      AND/OR SUBMIT information return files to IRS/MCC.  A parent company", kNone, 0},
    {2, 6, "      submitting data for a subsidiary is not considered a service bureau.", kNone, 0},
    {2, 9, "   3. Other transmitter:                 Yes [", AT(other_transmitter_x), 1},
    {50, 9, " ]", kNone, 0},
    {2, 10, "      Person or organization SUBMITTING magnetic media file(s) other than", kNone, 0},
    {2, 11, "       the payer.", kNone, 0},
    {2, 14, "  If you checked either box in 1.,2., or 3. above, fill in the information", kNone, 0},
    {2, 15, "  requested below for the agent or other transmitter:", kNone, 0},
    {2, 17, "  Name          ", AT(tx_agent_name), 40},
    {2, 18, "  Business Name ", AT(tx_agent_business), 59},
    {2, 19, "  Street Address", AT(tx_agent_street), 15},
    {34, 19, " City", AT(tx_agent_city), 14},
    {55, 19, " State", AT(tx_agent_state), 2},
    {64, 19, " Zip", AT(tx_agent_zip), 9},
    // The agent's identification number, read with the agent's address when a transmitter-kind
    // box is marked: under the address, aligned with the name fields.
    {2, 20, "  IDN (EIN/SSN) ", AT(tx_agent_idn), 11},
    {2, 24, " PGDN FOR NEXT PAGE", kNone, 0},
};

// Holds prompts only. The payer slots are a two-dimensional array and are laid out by a loop in
// page(), which then adds the closing line.
const PageLine kPage4Head[] = {
    {2, 2, "> It is assumed that all TALVO files have been saved to disk according to", kNone, 0},
    {2, 3, "  payer name.  It is also assumed that the file currently opened is to be", kNone, 0},
    {2, 4, "  filed on mag media.  If you wish to add other payer files which are in the", kNone, 0},
    {2, 5, "  current directory, list the filenames below:", kNone, 0},
    {2, 6, "  (Press ALT<L> for a listing of files in the current directory)", kNone, 0},
};
const PageLine kPage4Tail = {2, 24, " LAST PAGE >> PGUP TO REVIEW OR PRESS ALT<M> TO BEGIN", kNone, 0};

// The payer slots of page 4: seven to a row from row 8.
constexpr int kSlotsPerRow = 7, kSlotColumnStep = 10, kSlotFirstRow = 8;

// One buffer shared by the bottom line of all four pages. It is sized from the constant,
// terminator included, and filled by mag_pages when it builds the tables.
char g_status_text[sizeof kMagStatusText];

// The offset counts bytes, hence the cast to char*. It must come from AT: kNone would give an
// address just before the structure.
char* field_of(MagInfo& info, int offset) { return reinterpret_cast<char*>(&info) + offset; }

void add(PageBuilder& b, MagInfo& info, const PageLine& l) {
    // The width decides, not the offset: a prompt-only line never reaches field_of, so its kNone
    // is never used as an offset.
    if (l.width == 0) b.label(l.col, l.row, l.prompt);
    else b.input(l.col, l.row, l.prompt, field_of(info, l.offset), l.width);
}

// The fields are given addresses inside info, not copies of its text. The MagInfo must stay in
// place as long as the table is used, and filer_hook can recognise a field by its address.
template <std::size_t N>
std::vector<FieldDef> page(MagInfo& info, const PageLine (&lines)[N], bool payer_slots = false) {
    PageBuilder b;
    b.status(2, 1, "FORM:", toolkit().ed.form_label, 6);
    b.status(62, 1, "FILE:", toolkit().ed.file_label, 12);
    for (const PageLine& l : lines) add(b, info, l);
    if (payer_slots) {
        // Slots run left to right, then down: k = 9 gives column 3 + 10 * 2 = 23 and row 8 + 1 =
        // 9.
        for (int k = 0; k < kPayerSlots; ++k)
            b.input_not_date(3 + kSlotColumnStep * (k % kSlotsPerRow), kSlotFirstRow + k / kSlotsPerRow, "",
                             info.payer_files[k], kPayerNameWidth);
        add(b, info, kPage4Tail);
    }
    b.status(2, 25, "", g_status_text, 78);
    return b.end();
}

// A group of boxes of which at most one may be marked. For the types of file and the kinds of
// transmitter the box left must itself be marked to be refused; for the capacities any two marks
// refuse it.
struct BoxGroup {
    // A group of three leaves the last pointer null, so loops must stop at count and not at the
    // size of the array.
    char* boxes[4];
    int count;
    bool any_two;
};

// The length is capped at 1, so just the first character is judged. An empty box is not an error;
// it simply is not marked.
bool holds_other_than_x(const char* box) { return box[0] != '\0' && !is_x(std::string_view(box, strnlen(box, 1))); }
bool marked(const char* box) { return is_x(std::string_view(box, strnlen(box, 1))); }

// The verdict for a box of the group: 105 for anything but X, 112 when another box of the group is
// marked as well; 0 when the box is not in the group.
int group_verdict(const BoxGroup& g, const char* buffer) {
    // Compares addresses, not contents: the question is which field was left. For a box outside
    // the group, 0 lets filer_hook go on to its next test.
    if (std::find(g.boxes, g.boxes + g.count, buffer) == g.boxes + g.count) return 0;
    if (holds_other_than_x(buffer)) return kOnlyX;
    // With X in both Original and Test, leaving the empty Correction box is accepted here, while
    // leaving Original goes on to the count and is refused. With any_two set, as for capacities,
    // leaving an empty 360K box is refused too when 1.44M and 1.2M are marked.
    if (!g.any_two && !marked(buffer)) return 0;
    int marks = 0;
    // The count includes the box being left, so one mark is the permitted case and two are the
    // first conflict.
    for (int i = 0; i < g.count; ++i) marks += marked(g.boxes[i]);
    return marks >= 2 ? kTwoBoxes : 0;
}

// A payer slot that repeats the current file or another slot: that payer would be filed twice.
constexpr int kRepeatedPayer = 125;

// The filer's own message boxes.
const VerdictBox kMagBoxes[] = {
    {kRepeatedPayer,
     {18, 4, 40, 4},
     {{2, 2, "This payer file is already to be filed."}, {2, 3, "         < PRESS ANY KEY >"}},
     2,
     1},
    {kOnlyX, {18, 4, 30, 5}, {{2, 2, "Please enter  X (or x) only."}, {2, 4, "   < PRESS ANY KEY >"}}, 2, 1},
    {kTwoBoxes, {41, 4, 24, 4}, {{2, 2, "You marked TWO boxes"}, {2, 3, " < PRESS ANY KEY >"}}, 2, 1},
    {kNoFileType,
     {22, 4, 38, 4},
     {{2, 2, "You MUST mark one of the four types."}, {2, 3, "      < PRESS ANY KEY >"}},
     2,
     1,
     true,
     true},
    {kNoTcc,
     {41, 4, 24, 4},
     {{2, 2, "CANNOT MAG FILE WITHOUT"}, {2, 3, "     THIS NUMBER!"}, {2, 4, " << PRESS ANY KEY >>"}},
     3,
     2},
};

// The payer slot a field buffer is, or -1.
int payer_slot_of(const MagInfo& info, const char* buffer) {
    constexpr std::ptrdiff_t kSlot = sizeof info.payer_files[0];
    // The distance in bytes from the first slot, meaningful because the buffer is a field of this
    // same MagInfo. Fields before the slots give a negative distance, fields after them one past
    // the array's size.
    const std::ptrdiff_t at = buffer - info.payer_files[0];
    // Just the start of a slot counts: a distance of 3 * kSlot gives slot 3, while an address in
    // the middle of a slot gives -1.
    if (at < 0 || at >= std::ptrdiff_t(sizeof info.payer_files) || at % kSlot != 0) return -1;
    return int(at / kSlot);
}

// For a name that is not in a slot yet. Once a name has been typed into a slot it would match
// itself here, so filer_hook uses payer_slot_repeats for that case.
bool already_listed(const MagInfo& info, const char* name, const std::string& file_name) {
    if (same_payer_file(name, file_name)) return true;
    for (int k = 0; k < kPayerSlots; ++k)
        if (same_payer_file(name, payer_slot_text(info, k))) return true;
    return false;
}

// magmedia's variant of the directory pick: no file to list is an empty choice, without a message;
// 1 only when the list could not be shown.
int mag_file_pick(const char* pattern, char* out) {
    // Counting first separates an empty directory from a failed list: the first leaves out empty
    // and returns 0, so pick_payer_file ends quietly, while a 1 from file_pick brings up its
    // message.
    if (file_count(pattern) == 0) {
        out[0] = '\0';
        return 0;
    }
    return file_pick(pattern, out);
}

}  // namespace

// The engine holds a reference to ctx.mag and a pointer to ctx.pages, so the context must outlive
// it. The hook passes on just the buffer address, which is all filer_hook needs to tell the fields
// apart.
FormEngine mag_pages_engine(MagContext& ctx) {
    MagReturn& mag = ctx.mag;
    return FormEngine{[&mag](const FieldDef*, char* buffer, int, int) { return filer_hook(mag, buffer); }, false,
                      nullptr, kMagBoxes, int(std::size(kMagBoxes)), UnderscoreRule::OnlyWhenAll, &ctx.pages};
}

// The tables are built on the first call and kept. The returned pointers stay good until a call
// with a different MagInfo rebuilds them, which redirects every earlier caller as well.
const FieldDef* const* mag_pages(MagInfo& info) {
    static std::vector<FieldDef> tables[kMagPageCount];
    static const FieldDef* pointers[kMagPageCount];
    static const MagInfo* built_over = nullptr;
    // The address is compared, not the contents. New values in the same MagInfo need no rebuild,
    // because the fields point at its buffers.
    if (built_over != &info) {
        built_over = &info;
        std::memcpy(g_status_text, kMagStatusText, sizeof g_status_text);
        tables[0] = page(info, kPage1);
        tables[1] = page(info, kPage2);
        tables[2] = page(info, kPage3);
        tables[3] = page(info, kPage4Head, true);
        // Taken after all the assignments, since assigning a vector can replace its storage and
        // leave an earlier data() pointer dangling.
        for (int i = 0; i < kMagPageCount; ++i) pointers[i] = tables[i].data();
    }
    return pointers;
}

// Runs when a field is left and finds out which one by comparing addresses. The tests go in order
// and the first non-zero verdict is returned; a field that no test objects to ends at
// kAcceptRedraw.
int filer_hook(MagReturn& mag, char* buffer) {
    MagInfo& m = mag.info;
    const BoxGroup types{{m.original_x, m.replacement_x, m.correction_x, m.test_x}, 4, false};
    const BoxGroup kinds{{m.transfer_agent_x, m.service_bureau_x, m.other_transmitter_x}, 3, false};
    const BoxGroup capacities{{m.cap_144m_x, m.cap_12m_x, m.cap_360k_x}, 3, true};
    if (int v = group_verdict(types, buffer)) return v;
    // Tested on the last of the four boxes alone, because on an earlier one the user may still be
    // on the way to the box to mark. A wrong character in this box has already been refused by
    // group_verdict.
    if (buffer == m.test_x && !marked(m.original_x) && !marked(m.replacement_x) && !marked(m.correction_x) &&
        !marked(m.test_x))
        return kNoFileType;
    if (int v = group_verdict(kinds, buffer)) return v;
    if (int v = group_verdict(capacities, buffer)) return v;
    // An underscore in first place counts as not filled in, just like an empty field.
    if (buffer == m.tcc && (m.tcc[0] == '\0' || m.tcc[0] == '_')) return kNoTcc;
    if (int k = payer_slot_of(m, buffer); k >= 0 && payer_slot_repeats(m, k, mag.file_name, true)) {
        // The repeated name is wiped before the verdict is returned, so the slot is already free
        // when the message appears and the payer cannot stay listed twice.
        std::memset(m.payer_files[k], 0, sizeof m.payer_files[k]);
        return kRepeatedPayer;
    }
    return kAcceptRedraw;
}

// Puts the picked name into the first free slot. An empty choice or a name already listed changes
// nothing, and so does a pick when no slot is free.
void pick_payer_file(MagInfo& info, const std::string& file_name) {
    int dir = win_open(35, 2, 12, 20, kFrameSingle, "", toolkit().video.normal, toolkit().video.normal);
    char chosen[13] = {};
    if (mag_file_pick("*.H97", chosen) == 1) {
        msg_box({13, 8, 40, 5, "", false},
                {{2, 2, "No Files Available or Inadequate Memory"}, {2, 3, "         <PRESS ANY KEY>"}});
        // Clears whatever a failed pick may have left, so that the test after win_close ends this
        // case the same way as an empty choice.
        chosen[0] = '\0';
    }
    win_close(dir);
    if (chosen[0] == '\0' || already_listed(info, chosen, file_name)) return;
    // Uses the same limit as the loop in run_filing, so a picked file lands in a slot that the
    // filing run reads.
    for (int k = 0; k < kPayerSlotsFiled; ++k) {
        char* slot = info.payer_files[k];
        if (slot[0] == '\0' || slot[0] == '_') {
            // Clears the terminator's byte as well as the name. The copy below brings no
            // terminator of its own, and a shorter name would otherwise keep the tail of the old
            // contents or its underscores.
            std::memset(slot, 0, kPayerNameWidth + 1);
            std::memcpy(slot, chosen, strnlen(chosen, kPayerNameWidth));
            return;
        }
    }
}

// Shows one page at a time until Alt+M or Esc, and returns that key for the caller to act on.
int info_pages(MagContext& ctx, const std::string& file_name) {
    const FormEngine engine = mag_pages_engine(ctx);
    beep_click();
    char label[13] = {};
    // Copies at most 12 characters into a zeroed array of 13, so a longer file name is cut and the
    // label stays terminated.
    std::memcpy(label, file_name.data(), std::min<std::size_t>(file_name.size(), 12));
    show_file_name(label);
    // Seven bytes are the six letters and their terminator.
    std::memcpy(toolkit().ed.form_label, "MAGINF", 7);
    const FieldDef* const* pages = mag_pages(ctx.mag.info);
    int index = 0, mode = 0;
    for (;;) {
        int key = form_edit(engine, pages[index], mode);
        // Page keys change index and give a mode of 0 or more, with which the next form_edit opens
        // the page. A negative result means the key is left for the tests below.
        mode = form_page_key(key, index, kMagPageCount);
        if (mode >= 0) continue;
        // Replaces the negative result, which would otherwise be passed to form_edit on the next
        // turn of the loop.
        mode = 2;
        if (key == kScanAltM || key == kKeyEsc) return key;
        toolkit().ed.resume_field_alt = toolkit().ed.cur_field;
        // After help, the calculator or a pick, the loop edits the same page again, and an unknown
        // key does nothing more than that. Alt+L is tied to the last page, where the payer slots
        // are.
        if (key == kFormAltH) help_mag1042(1);
        else if (key == kScanAltC) calculator();
        else if (key == kScanAltL && index == kMagPageCount - 1) pick_payer_file(ctx.mag.info, file_name);
    }
}
