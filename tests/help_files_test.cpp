// The help files as built, and the help compiler that builds them.

#include "returns/checks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHelpNames[] = {"f1042",   "f1042s", "prog1042", "infomag", "infoelf",
                                           "calc",    "f2758",  "f4419",    "mag1042"};

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A help file split into its pages and lines (code page 437 bytes, as stored).
struct HelpPages {
    int width = 0;
    int height = 0;
    std::size_t size = 0;
    std::vector<std::vector<std::string>> pages;
};

HelpPages load_help(const fs::path& path) {
    HelpPages h;
    const std::string bytes = read_bytes(path);
    h.size = bytes.size();
    if (bytes.size() < 4) return h;
    const auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    h.width = u8(0) | u8(1) << 8;
    h.height = u8(2) | u8(3) << 8;
    if (h.width == 0 || h.height == 0) return h;
    const std::size_t page_size = static_cast<std::size_t>(h.width) * h.height;
    for (std::size_t at = 4; at + page_size <= bytes.size(); at += page_size) {
        std::vector<std::string> lines;
        for (int r = 0; r < h.height; ++r) lines.push_back(bytes.substr(at + r * h.width, h.width));
        h.pages.push_back(std::move(lines));
    }
    return h;
}

fs::path built_help(std::string_view name) {
    return fs::path(TALVO_HELP_BUILD_DIR) / (std::string(name) + ".hlp");
}

TEST(HelpFiles, EveryHelpFileIsBuiltInThePagedFormat) {
    for (std::string_view name : kHelpNames) {
        SCOPED_TRACE(std::string(name) + ".hlp");
        const fs::path path = built_help(name);
        ASSERT_TRUE(fs::exists(path));
        const HelpPages h = load_help(path);
        EXPECT_GT(h.width, 0);
        EXPECT_LE(h.width, 78);
        EXPECT_GT(h.height, 0);
        EXPECT_LE(h.height, 23);
        ASSERT_GE(h.size, 4u);
        if (h.width <= 0 || h.height <= 0) continue;
        const std::size_t page_size = static_cast<std::size_t>(h.width) * h.height;
        EXPECT_EQ((h.size - 4) % page_size, 0u) << "a partial page at the end";
        ASSERT_GE(h.pages.size(), 1u);

        // The first page tells how to page and how to leave.
        std::string first;
        for (const std::string& line : h.pages[0]) first += line + "\n";
        for (std::string_view key : {"PgDn", "PgUp", "Esc"})
            EXPECT_NE(first.find(key), std::string::npos) << "page 1 does not mention " << key;
    }
}

// The code lists of the Form 1042-S help, read from its list pages (see help/README.md).
enum class Section { none, income, recipient, exemption, rates, by_country, by_code };

Section section_of(const std::string& title) {
    constexpr std::pair<std::string_view, Section> kTitles[] = {
        {"INCOME CODES", Section::income},
        {"RECIPIENT CODES", Section::recipient},
        {"EXEMPTION CODES", Section::exemption},
        {"TAX RATES", Section::rates},
        {"COUNTRY CODES BY COUNTRY", Section::by_country},
        {"COUNTRY CODES BY CODE", Section::by_code},
    };
    for (const auto& [prefix, section] : kTitles)
        if (std::string_view(title).substr(0, prefix.size()) == prefix) return section;
    return Section::none;
}

bool upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

struct CodeLists {
    std::map<Section, std::multiset<int>> numbers;
    std::map<Section, std::map<std::string, std::string>> countries;  // code -> name
    std::multiset<std::string> country_entries[2];                    // by country, by code
};

CodeLists read_code_lists(const HelpPages& h) {
    CodeLists lists;
    for (const auto& page : h.pages) {
        const Section section = section_of(page[0]);
        for (std::size_t i = 2; i < page.size(); ++i) {
            const std::string& line = page[i];
            if (section == Section::by_country || section == Section::by_code) {
                // Up to three entries " XY Name" in columns of 25 characters.
                for (std::size_t col = 0; col + 5 <= line.size(); col += 25) {
                    const std::string seg = line.substr(col, 25);
                    if (seg[0] != ' ' || !upper(seg[1]) || !upper(seg[2]) || seg[3] != ' ' ||
                        !upper(seg[4]))
                        continue;
                    std::string name = seg.substr(4);
                    while (!name.empty() && name.back() == ' ') name.pop_back();
                    const std::string code = seg.substr(1, 2);
                    lists.countries[section][code] = name;
                    lists.country_entries[section == Section::by_code].insert(code);
                }
            } else if (section != Section::none) {
                // "  NN  text", the code right-aligned in two columns.
                if (line.size() >= 7 && line.compare(0, 2, "  ") == 0 &&
                    (digit(line[2]) || line[2] == ' ') && digit(line[3]) &&
                    line.compare(4, 2, "  ") == 0 && line[6] != ' ')
                    lists.numbers[section].insert(std::stoi(line.substr(2, 2)));
            }
        }
    }
    return lists;
}

std::multiset<int> accepted(bool (*ok)(int)) {
    std::multiset<int> values;
    for (int v = 0; v <= 99; ++v)
        if (ok(v)) values.insert(v);
    return values;
}

TEST(HelpFiles, Form1042SHelpListsExactlyTheCodesThatAreAccepted) {
    const HelpPages h = load_help(built_help("f1042s"));
    ASSERT_FALSE(h.pages.empty());
    const CodeLists lists = read_code_lists(h);

    EXPECT_EQ(lists.numbers.at(Section::income), accepted(income_code_ok));
    EXPECT_EQ(lists.numbers.at(Section::recipient), accepted(recipient_code_ok));
    EXPECT_EQ(lists.numbers.at(Section::rates), accepted(tax_rate_ok));
    EXPECT_EQ(lists.numbers.at(Section::exemption), (std::multiset<int>{0, 1, 2, 3, 4, 5}));

    std::multiset<std::string> codes;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b)
            if (country_code_ok(std::string{a, b})) codes.insert(std::string{a, b});
    EXPECT_EQ(codes.size(), 258u);
    EXPECT_EQ(lists.country_entries[0], codes) << "the list by country";
    EXPECT_EQ(lists.country_entries[1], codes) << "the list by code";
    // Both lists give every code the same country name.
    EXPECT_EQ(lists.countries.at(Section::by_country), lists.countries.at(Section::by_code));
}

// The help compiler, run as the build runs it.

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "hlpc-test-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// Runs hlpc on source, writing output; its standard error goes to err. Returns its exit status.
int run_hlpc(const fs::path& source, const fs::path& output, const fs::path& err) {
    const fs::path hlpc = fs::path(TALVO_HELP_BUILD_DIR "/../hlpc");
    const std::string command = "'" + hlpc.string() + "' '" + source.string() + "' '" +
                                output.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Hlpc, RefusesFaultySourcesNamingTheLine) {
    struct Case {
        const char* what;
        std::string_view source;
        int line;  // the line the message must name
    };
    const Case cases[] = {
        {"no size line", "hello\n", 1},
        {"size without height", "%size 76\nx\n", 1},
        {"width 0", "%size 0 5\nx\n", 1},
        {"width 79", "%size 79 5\nx\n", 1},
        {"height 0", "%size 10 0\nx\n", 1},
        {"height 24", "%size 10 24\nx\n", 1},
        {"line longer than the width", "%size 5 3\nabcde\nabcdef\n", 3},
        {"characters counted after conversion", "%size 3 2\n\u2500\u2500\u2500x\n", 2},
        {"page longer than the height", "%size 5 2\na\nb\nc\n", 4},
        {"second page longer than the height", "%size 5 2\na\n%page\nb\nc\nd\n", 6},
        {"character without code page 437 form", "%size 10 2\nprice 5 \u20ac\n", 2},
        {"tab", "%size 10 2\na\tb\n", 2},
        {"trailing tab", "%size 10 2\nab\t\n", 2},
        {"invalid UTF-8", "%size 10 2\nok\n\xC3(\n", 3},
        {"empty page between two %page", "%size 5 2\na\n%page\n%page\nb\n", 4},
        {"empty last page", "%size 5 2\na\n%page\n", 3},
        {"no page at all", "%size 5 2\n", 1},
        {"unknown directive", "%size 5 2\n%pgae\nx\n", 2},
    };
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path source = dir.path / "bad.txt", output = dir.path / "bad.hlp",
                   err = dir.path / "err.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(source, c.source);
        write_bytes(output, "stale");  // a failed compile must not leave an old file behind
        EXPECT_EQ(run_hlpc(source, output, err), 1);
        EXPECT_FALSE(fs::exists(output));
        const std::string message = read_bytes(err);
        EXPECT_NE(message.find(source.string() + ":" + std::to_string(c.line) + ": error:"),
                  std::string::npos)
            << message;
    }
}

TEST(Hlpc, CompilesAGoodSourceByteExactly) {
    const std::string_view source =
        "\xEF\xBB\xBF%size 4 2\r\n"  // byte-order mark and CRLF line ends are accepted
        "%# a comment line\n"
        "ABCD\n"
        "\u2500\u2510x      \n"  // box drawing to code page 437; trailing blanks do not count
        "%page\n"
        "%%x\n"  // a line that begins with %
        "\n"
        "\n";  // blank lines at the end of a page do not count against its height
    const std::string expected = std::string("\x04\x00\x02\x00", 4) +  // W = 4, H = 2
                                 "ABCD" + "\xC4\xBFx " +              // page 1
                                 "%x  " + "    ";                      // page 2
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path src = dir.path / "good.txt", out = dir.path / "good.hlp",
                   err = dir.path / "err.txt";
    write_bytes(src, source);
    ASSERT_EQ(run_hlpc(src, out, err), 0) << read_bytes(err);
    EXPECT_EQ(read_bytes(out), expected);
    EXPECT_EQ(read_bytes(err), "");
}

}  // namespace
