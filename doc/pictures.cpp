// Pictures of the real screens for the README: each scene starts a program in an 80 x 25
// pseudo-terminal, types its keys as a user would, and renders what the terminal then shows to a
// PNG with a VGA console font, in the PC's sixteen colours.
//
//   talvo-pictures BIN_DIR OUT_DIR FONT.psf.gz [PICTURE...]
//
// With PICTURE names (such as main-menu.png), only those are made.
//
// The font is a PSF console font with a Unicode table (Debian's console-setup fonts, such as
// Uni2-VGA16.psf.gz). Scenes whose program is not built are skipped with a note.

#include <png.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"

namespace fs = std::filesystem;

namespace {

struct Font {
    int width = 8;
    int height = 16;
    std::vector<std::uint8_t> glyphs;      // height bytes per glyph (PSF1) or rows of bytes (PSF2)
    int bytes_per_row = 1;
    std::map<char32_t, int> index;         // Unicode -> glyph
    int glyph_bytes() const { return bytes_per_row * height; }
};

bool read_gz(const std::string& path, std::vector<std::uint8_t>& out) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return n == 0;
}

std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// Reads a PSF1 or PSF2 font with its Unicode table.
bool load_font(const std::string& path, Font& font) {
    std::vector<std::uint8_t> d;
    if (!read_gz(path, d) || d.size() < 4) return false;
    std::size_t count, table;
    bool psf2 = false;
    if (d[0] == 0x36 && d[1] == 0x04) {
        count = (d[2] & 1) ? 512 : 256;
        font.height = d[3];
        font.width = 8;
        font.bytes_per_row = 1;
        table = 4 + count * font.height;
        if (d.size() < table) return false;
        font.glyphs.assign(d.begin() + 4, d.begin() + table);
    } else if (d.size() >= 32 && le32(d.data()) == 0x864ab572) {
        psf2 = true;
        std::uint32_t header = le32(&d[8]);
        count = le32(&d[16]);
        std::uint32_t bytes = le32(&d[20]);
        font.height = int(le32(&d[24]));
        font.width = int(le32(&d[28]));
        font.bytes_per_row = (font.width + 7) / 8;
        if (bytes != std::uint32_t(font.glyph_bytes())) return false;
        table = header + count * bytes;
        if (d.size() < table) return false;
        font.glyphs.assign(d.begin() + header, d.begin() + table);
    } else {
        return false;
    }
    std::size_t glyph = 0, p = table;
    while (p < d.size() && glyph < count) {
        if (!psf2) {
            if (p + 1 >= d.size()) break;
            unsigned v = d[p] | d[p + 1] << 8;
            p += 2;
            if (v == 0xFFFF) { ++glyph; continue; }
            if (v == 0xFFFE) {  // sequences follow: skip them up to the glyph's end
                while (p + 1 < d.size() && (d[p] | d[p + 1] << 8) != 0xFFFF) p += 2;
                continue;
            }
            font.index.emplace(char32_t(v), int(glyph));
        } else {
            std::uint8_t b = d[p];
            if (b == 0xFF) { ++glyph; ++p; continue; }
            if (b == 0xFE) {
                while (p < d.size() && d[p] != 0xFF) ++p;
                continue;
            }
            char32_t cp = 0;
            int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
            cp = extra ? (b & (0x3F >> extra)) : b;
            ++p;
            for (int i = 0; i < extra && p < d.size(); ++i, ++p) cp = cp << 6 | (d[p] & 0x3F);
            font.index.emplace(cp, int(glyph));
        }
    }
    return !font.index.empty();
}

char32_t first_codepoint(const std::string& s) {
    if (s.empty()) return U' ';
    auto b = std::uint8_t(s[0]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = extra ? (b & (0x3F >> extra)) : b;
    for (int i = 1; i <= extra && i < int(s.size()); ++i) cp = cp << 6 | (std::uint8_t(s[i]) & 0x3F);
    return cp;
}

// The PC's sixteen colours, in the order of the terminal's palette (ANSI: black, red, green,
// yellow, blue, magenta, cyan, white, then the bright ones); ANSI yellow is the PC's brown.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

std::uint32_t colour(int c, std::uint32_t fallback) {
    if (c >= 0 && c < 16) return kPalette[std::size_t(c)];
    if (c >= 256) return std::uint32_t(c - 256);
    return fallback;
}

// The VGA text mode draws 9 dots per character; line characters repeat their eighth column.
bool extends_right(char32_t cp) { return cp >= 0x2500 && cp <= 0x259F; }

bool write_png(const PtyTerminal& term, const Font& font, const std::string& path) {
    const int cw = font.width + (font.width == 8 ? 1 : 0);
    const int w = term.cols() * cw, h = term.rows() * font.height;
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    auto glyph_of = [&](char32_t cp) {
        auto it = font.index.find(cp);
        if (it == font.index.end()) it = font.index.find(U'?');
        return it == font.index.end() ? 0 : it->second;
    };
    for (int r = 0; r < term.rows(); ++r) {
        for (int c = 0; c < term.cols(); ++c) {
            char32_t cp = first_codepoint(term.cells(r, c, 1));
            CellAttrs a = term.attrs(r, c);
            int fgi = a.fg;
            if (a.bold && fgi >= 0 && fgi < 8) fgi += 8;
            std::uint32_t fg = colour(fgi, a.bold ? 0xFFFFFF : 0xAAAAAA), bg = colour(a.bg, 0x000000);
            if (a.reverse) std::swap(fg, bg);
            const std::uint8_t* g = &font.glyphs[std::size_t(glyph_of(cp)) * font.glyph_bytes()];
            bool cursor = r == term.cursor_row() && c == term.cursor_col() && term.cursor_visible();
            for (int y = 0; y < font.height; ++y) {
                const std::uint8_t* row = g + y * font.bytes_per_row;
                for (int x = 0; x < cw; ++x) {
                    int sx = x < font.width ? x : (extends_right(cp) ? font.width - 1 : -1);
                    bool on = sx >= 0 && (row[sx / 8] >> (7 - sx % 8) & 1);
                    if (a.underline && y == font.height - 1) on = true;
                    if (cursor && y >= font.height - 2) on = true;
                    std::uint32_t px = on ? fg : bg;
                    std::uint8_t* o = &rgb[(std::size_t(r * font.height + y) * w + c * cw + x) * 3];
                    o[0] = px >> 16 & 0xFF;
                    o[1] = px >> 8 & 0xFF;
                    o[2] = px & 0xFF;
                }
            }
        }
    }
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) png_write_row(png, &rgb[std::size_t(y) * w * 3]);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        fs::remove(tmp);
        return false;
    }
    fs::rename(tmp, path);
    return true;
}

// One step of a scene: keys to type, then text to wait for ("" waits until the screen is quiet).
struct Step {
    std::string keys;
    std::string wait_for;
};

struct Scene {
    const char* picture;  // file name in OUT_DIR
    const char* program;  // in BIN_DIR
    std::vector<std::string> args;
    std::vector<Step> steps;
    std::vector<std::pair<std::string, std::string>> env = {};
    const char* keep = nullptr;  // a file the scene makes, copied to OUT_DIR instead of a picture
    int rows = 25;               // the terminal's height
};

std::string alt(char c) { return keys::alt(c); }

// A return typed from scratch: the agent on page 1, a month of liability on page 2.
const std::vector<Step> kTypedReturn = {
    {"", "No file in current directory."},
    {" ", "ANNUAL WITHHOLDING TAX RETURN"},
    {"ACME TRADING CO\r12-3456789\r450 HARBOR DRIVE\rBALTIMORE\rMD21202", ""},
};

std::vector<Step> join(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Scene> scenes() {
    return {
        {"control-screen.png", "prep1042", {"ACME"}, kTypedReturn},
        {"main-menu.png", "prep1042", {"ACME"}, join(kTypedReturn, {{alt('m'), " eXit to dos "}})},
        {"forms-1042s.png", "prep1042", {"ACME"},
         join(kTypedReturn, {{alt('m'), " eXit to dos "}, {"\r", "FOREIGN PERSON"},
                             {"1512500.00\r", ""}})},
        {"calculator.png", "prep1042", {"ACME"},
         join(kTypedReturn, {{alt('c'), "to default printer"}, {"N", "<F4 toggle>"},
                             {"1250\r+", ""}, {"310.5\r-", ""}, {"3\r*", ""}})},
        {"filer-page.png", "magmedia", {"ACME"}, {{"", ""}}},
        // The Forms 1042-S in a terminal of 80 x 24, as an ssh session opens.
        {"forms-1042s-80x24.png", "prep1042", {"ACME"},
         join(kTypedReturn, {{alt('m'), " eXit to dos "}, {"\r", "FOREIGN PERSON"},
                             {"1512500.00\r", ""}}),
         {}, nullptr, 24},
        // A Form 1042-S printed through the virtual printer; doc/make-pictures turns its first page
        // into a picture.
        {"form-1042s.pdf", "prep1042", {"ACME"},
         join(kTypedReturn, {{alt('m'), " eXit to dos "}, {"\r", "FOREIGN PERSON"},
                             {"1512500.00\r", ""}, {alt('m'), "Print this form"}, {"p", "printer type"},
                             {"f", "LPT1"}, {"1", ""}}),
         {{"TALVO_LPT1", "pdf:form.pdf"}},
         "form-1.pdf"},
    };
}

bool run_scene(const Scene& s, const fs::path& bin, const fs::path& out, const Font& font) {
    fs::path prog = fs::absolute(bin / s.program);
    if (!fs::exists(prog)) {
        std::printf("%s: skipped (%s is not built)\n", s.picture, s.program);
        return true;
    }
    fs::path dir = fs::temp_directory_path() / ("talvo-pictures-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    PtyTerminal term(s.rows, 80);
    bool ok = term.start(prog.string(), s.args, dir.string(), s.env);
    for (const Step& step : s.steps) {
        if (!ok) break;
        if (!step.keys.empty()) ok = term.send(step.keys);
        ok = ok && (step.wait_for.empty() ? term.wait_until_quiet(300, 5000)
                                          : term.wait_for_text(step.wait_for, 5000));
    }
    ok = ok && term.wait_until_quiet(300, 5000);
    if (s.keep) {
        term.signal(SIGTERM);  // ends the print job: the PDF is written when the program ends
        int status;
        term.wait_exit(5000, status);
        std::error_code ec;
        fs::copy_file(dir / s.keep, out / s.picture, fs::copy_options::overwrite_existing, ec);
        ok = ok && !ec;
    } else {
        ok = ok && write_png(term, font, (out / s.picture).string());
    }
    if (!ok) std::printf("%s: FAILED\n%s", s.picture, term.screen_text().c_str());
    else std::printf("%s\n", s.picture);
    term.signal(SIGTERM);
    int status;
    term.wait_exit(3000, status);
    fs::remove_all(dir);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: talvo-pictures BIN_DIR OUT_DIR FONT.psf.gz [PICTURE...]\n");
        return 2;
    }
    Font font;
    if (!load_font(argv[3], font)) {
        std::fprintf(stderr, "talvo-pictures: %s: not a PSF font with a Unicode table\n", argv[3]);
        return 1;
    }
    fs::create_directories(argv[2]);
    int failed = 0;
    const std::vector<std::string> only(argv + 4, argv + argc);
    for (const Scene& s : scenes())
        if (only.empty() || std::find(only.begin(), only.end(), s.picture) != only.end())
            failed += !run_scene(s, argv[1], argv[2], font);
    return failed ? 1 : 0;
}
