// hlpc: compiles a help-file source (UTF-8 text, format in help/README.md) into the paged help
// format the help viewer reads: a little-endian 16-bit page width W and page height H, then the
// pages one after another, each exactly H lines of exactly W code-page-437 characters, with no
// line ends.
//
//   hlpc <source.txt> <output.hlp>
//
// Every fault in the source is reported as "file:line: error: ..." on standard error, and the
// output is then not written (a stale one is removed), so a bad source fails the build.
// Exit status: 0 compiled, 1 faults in the source, 2 wrong arguments or a file that cannot be
// read or written.

#include "platform/cp437.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxWidth = 78;   // the widest framed window on an 80-column screen
constexpr int kMaxHeight = 23;  // the tallest framed window on a 25-row screen

struct SourceLine {
    int number;          // line number in the source, from 1
    std::string bytes;   // the line in code page 437, trailing blanks removed
    bool faulty = false; // already reported; still counts as a line of its page
};

struct Compiler {
    std::string file;  // source name as given, for the messages
    int errors = 0;

    void error(int line, const std::string& message) {
        std::fprintf(stderr, "%s:%d: error: %s\n", file.c_str(), line, message.c_str());
        ++errors;
    }
};

// Decodes one UTF-8 sequence at text[pos]; advances pos. False for a malformed, overlong or
// surrogate sequence, or one cut off by the end of the line.
bool next_code_point(std::string_view text, std::size_t& pos, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(pos);
    int extra = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        ++pos;
        return false;
    }
    if (pos + extra >= text.size()) {  // the sequence runs past the end of the line
        ++pos;
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += extra + 1;
    return true;
}

std::string hex_code_point(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// Converts one content line to code page 437. Reports its faults; the result is then unusable.
bool to_cp437(Compiler& c, int line, std::string_view text, std::string& out) {
    bool ok = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        const std::size_t at = pos;
        if (!next_code_point(text, pos, cp)) {
            c.error(line, "invalid UTF-8 at byte " + std::to_string(at + 1) + " of the line");
            return false;
        }
        const int b = unicode_to_cp437(cp);
        if (cp == '\t') {
            c.error(line, "tab character: use blanks for layout");
            ok = false;
        } else if (b < 0) {
            c.error(line, "character " + hex_code_point(cp) + " has no code page 437 form");
            ok = false;
        } else {
            out += static_cast<char>(b);
        }
    }
    return ok;
}

// Reads "%size W H" into width and height; false when the line does not have that form.
bool parse_size(std::string_view line, long& width, long& height) {
    constexpr std::string_view kTag = "%size";
    if (line.substr(0, kTag.size()) != kTag) return false;
    std::string rest(line.substr(kTag.size()));
    if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t')) return false;
    char* end = nullptr;
    width = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str()) return false;
    const char* after_width = end;
    height = std::strtol(after_width, &end, 10);
    if (end == after_width) return false;
    for (; *end; ++end)
        if (*end != ' ' && *end != '\t') return false;
    return true;
}

// Directive lines may end in any white space.
std::string_view trim_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Content lines lose their trailing blanks only: a trailing tab is still reported.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

using Page = std::vector<SourceLine>;

// Closes one page: drops its trailing blank lines, checks its height and appends it, padded, to
// the output. at_line is the line that ended the page (a %page or the end of the file).
void finish_page(Compiler& c, Page& page, int page_number, int at_line, long width, long height,
                 std::string& out) {
    while (!page.empty() && page.back().bytes.empty() && !page.back().faulty) page.pop_back();
    if (page.empty()) {
        c.error(at_line, "page " + std::to_string(page_number) + " is empty");
        return;
    }
    if (static_cast<long>(page.size()) > height) {
        c.error(page[height].number, "page " + std::to_string(page_number) + " has " +
                                         std::to_string(page.size()) +
                                         " lines; the page height is " + std::to_string(height));
        return;
    }
    if (c.errors) return;  // faulty lines have no usable bytes
    for (const SourceLine& l : page) {
        out += l.bytes;
        out.append(width - l.bytes.size(), ' ');
    }
    out.append((height - page.size()) * width, ' ');
}

// Compiles the whole source text; the result goes to out (header and pages).
void compile(Compiler& c, std::string_view text, std::string& out) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark

    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        start = end + 1;
    }
    if (!text.empty() && text.back() == '\n') lines.pop_back();  // no line after the last newline

    long width = 0, height = 0;
    if (lines.empty() || !parse_size(trim_right(lines[0]), width, height)) {
        c.error(1, "the first line must be \"%size W H\" (page width and height)");
        return;
    }
    if (width < 1 || width > kMaxWidth)
        c.error(1, "page width " + std::to_string(width) + " is out of range 1 to " +
                       std::to_string(kMaxWidth));
    if (height < 1 || height > kMaxHeight)
        c.error(1, "page height " + std::to_string(height) + " is out of range 1 to " +
                       std::to_string(kMaxHeight));
    if (c.errors) return;

    out += static_cast<char>(width & 0xFF);
    out += static_cast<char>(width >> 8);
    out += static_cast<char>(height & 0xFF);
    out += static_cast<char>(height >> 8);

    Page page;
    int page_number = 1;
    bool any_content = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        std::string_view l = lines[i];
        if (!l.empty() && l[0] == '%') {
            if (l.substr(0, 2) == "%%") {
                l.remove_prefix(1);  // escaped: a content line that begins with "%"
            } else if (l.substr(0, 2) == "%#") {
                continue;  // comment
            } else if (trim_right(l) == "%page") {
                finish_page(c, page, page_number, number, width, height, out);
                page.clear();
                ++page_number;
                continue;
            } else {
                c.error(number, "unknown directive \"" + std::string(trim_right(l)) +
                                    "\" (write %% for a line that begins with %)");
                continue;
            }
        }
        std::string bytes;
        bool faulty = !to_cp437(c, number, trim_blanks(l), bytes);
        if (!faulty && static_cast<long>(bytes.size()) > width) {
            c.error(number, "line is " + std::to_string(bytes.size()) +
                                " characters long; the page width is " + std::to_string(width));
            faulty = true;
        }
        any_content = any_content || faulty || !bytes.empty();
        page.push_back({number, std::move(bytes), faulty});
    }
    const int last = static_cast<int>(lines.size());
    if (!any_content && page_number == 1) {
        c.error(last, "the source has no page");
        return;
    }
    finish_page(c, page, page_number, last, width, height, out);
}

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes through a temporary file in the same directory, renamed over the target when complete.
bool write_file(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::remove(tmp.c_str());
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hlpc <source.txt> <output.hlp>\n");
        return 2;
    }
    const std::string source = argv[1], output = argv[2];
    std::string text;
    if (!read_file(source, text)) {
        std::fprintf(stderr, "%s: error: cannot read the source\n", source.c_str());
        return 2;
    }
    Compiler c{source};
    std::string bytes;
    compile(c, text, bytes);
    if (c.errors) {
        std::remove(output.c_str());  // never leave an out-of-date help file behind
        return 1;
    }
    if (!write_file(output, bytes)) {
        std::fprintf(stderr, "%s: error: cannot write the help file\n", output.c_str());
        return 2;
    }
    return 0;
}
