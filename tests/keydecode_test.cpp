#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

constexpr KeyEvent key(char ch) { return KeyEvent{std::uint8_t(ch), 0}; }
constexpr KeyEvent ext(int scan) { return KeyEvent{0, std::uint8_t(scan)}; }

const KeyEvent kEsc = key(27);
const KeyEvent kEnter = key(13);

std::string hex(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x ", b);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::string show(const std::vector<KeyEvent>& keys) {
    std::string out;
    char buf[24];
    for (const KeyEvent& k : keys) {
        if (k.scan != 0 || k.ch == 0) std::snprintf(buf, sizeof buf, "[ch %d scan %d] ", k.ch, k.scan);
        else std::snprintf(buf, sizeof buf, "[%d] ", k.ch);
        out += buf;
    }
    return out;
}

std::vector<KeyEvent> drain(KeyDecoder& d) {
    std::vector<KeyEvent> got;
    KeyEvent k;
    while (d.pop(k)) got.push_back(k);
    return got;
}

struct TestCase {
    std::string_view bytes;
    std::vector<KeyEvent> expected;
};

// Feeds the bytes together and takes what comes out without any tick: a complete sequence must
// be decoded on its last byte, with nothing left waiting.
void expect_immediate(const TestCase& c) {
    SCOPED_TRACE("input: " + hex(c.bytes));
    KeyDecoder d;
    for (unsigned char b : c.bytes) d.feed(b, 1000);
    EXPECT_EQ(show(drain(d)), show(c.expected));
    EXPECT_EQ(d.deadline(), -1);
}

TEST(KeyDecoder, PlainBytes) {
    const TestCase cases[] = {
        {"aZ~ 0", {key('a'), key('Z'), key('~'), key(' '), key('0')}},
        {"\x7f", {key(8)}},
        {"\x08", {key(8)}},
        {"\r", {kEnter}},
        {"\n", {kEnter}},
        {"\t", {key(9)}},
        {"\x03", {key(3)}},
        {"\x01\x1a", {key(1), key(26)}},
        {"a\0b"sv, {key('a'), key('b')}},
    };
    for (const TestCase& c : cases) expect_immediate(c);
}

TEST(KeyDecoder, Sequences) {
    const TestCase cases[] = {
        // Cursor keys: normal mode, application mode, with modifiers.
        {"\033[A\033[B\033[C\033[D", {ext(72), ext(80), ext(77), ext(75)}},
        {"\033OA\033OB\033OC\033OD", {ext(72), ext(80), ext(77), ext(75)}},
        {"\033[1;5A\033[1;2B\033[1;3C\033[1;8D", {ext(72), ext(80), ext(77), ext(75)}},
        {"\033O5A\033O1;5D", {ext(72), ext(75)}},
        {"\033[a\033[d\033Ob\033Oc", {ext(72), ext(75), ext(80), ext(77)}},
        // Home and End in all their forms.
        {"\033[H\033OH\033[1~\033[7~\033[1;5H", {ext(71), ext(71), ext(71), ext(71), ext(71)}},
        {"\033[F\033OF\033[4~\033[8~\033[4;2~", {ext(79), ext(79), ext(79), ext(79), ext(79)}},
        // The editing keys, plain and modified.
        {"\033[2~\033[3~\033[5~\033[6~", {ext(82), ext(83), ext(73), ext(81)}},
        {"\033[3;5~\033[5;3~", {ext(83), ext(73)}},
        {"\033[2$\033[3^\033[6@\033[7$", {ext(82), ext(83), ext(81), ext(71)}},
        // F1-F4: SS3, rxvt/PuTTY, xterm modified; F1-F5 on the Linux console.
        {"\033OP\033OQ\033OR\033OS", {ext(59), ext(60), ext(61), ext(62)}},
        {"\033[11~\033[12~\033[13~\033[14~", {ext(59), ext(60), ext(61), ext(62)}},
        {"\033[1;2P\033[1;5S\033O5Q", {ext(59), ext(62), ext(60)}},
        {"\033[[A\033[[B\033[[C\033[[D\033[[E", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        // F5-F12.
        {"\033[15~\033[17~\033[18~\033[19~", {ext(63), ext(64), ext(65), ext(66)}},
        {"\033[20~\033[21~\033[23~\033[24~", {ext(67), ext(68), ext(133), ext(134)}},
        {"\033[21;2~", {ext(68)}},
        {"\033[Z", {ext(15)}},
        // Keypad in application mode.
        {"\033OM", {kEnter}},
        {"\033Oj\033Ok\033Ol\033Om\033On\033Oo", {key('*'), key('+'), key(','), key('-'), key('.'), key('/')}},
        {"\033Op\033Ou\033Oy\033OX", {key('0'), key('5'), key('9'), key('=')}},
        // Swallowed whole: focus, mouse reports, unknown sequences; the text after them is typed.
        {"\033[Ix\033[Oy", {key('x'), key('y')}},
        {"\033[M !!a", {key('a')}},
        {"\033[M\xff\x80\x1b" "b", {key('b')}},
        {"\033[<0;12;5Mz\033[<0;12;5m", {key('z')}},
        {"\033[32;10;5Mq", {key('q')}},
        {"\033[200~hi\033[201~", {key('h'), key('i')}},
        {"\033[?1;2c\033[27;5;13~\033[57399u\033[1;5E\033[G", {}},
        {"\033[16~\033[99~\033[25~\033[0~", {}},
        {"\033[2 q\033[1 2A\033[$5A", {}},
        {"\033OE\033Oz\033[[Z", {}},
        {"\033[11111111111111111111111111111111~x", {key('x')}},
        // A sequence broken by a control byte or a new ESC: dropped, and the byte is taken anew.
        {"\033[1\rx", {kEnter, key('x')}},
        {"\033[1;2\033[B", {ext(80)}},
        {"\033[\033OS", {ext(62)}},
        {"\033[[\tq", {key(9), key('q')}},
        {"\033[5\xc3\xa9", {key(char(0x82))}},
        {"\033O\r", {ext(24), kEnter}},
        {"\033O5\r", {kEnter}},
    };
    for (const TestCase& c : cases) expect_immediate(c);
}

// Input that arrives over time: bytes fed at a time each, then one tick.
struct Feed {
    std::string_view bytes;
    std::int64_t at;
};
struct TimedCase {
    std::vector<Feed> feeds;
    std::int64_t tick_at;
    std::vector<KeyEvent> expected;
};

std::string describe(const TimedCase& c) {
    std::string out;
    for (const Feed& f : c.feeds) out += hex(f.bytes) + " @" + std::to_string(f.at) + ", ";
    return out + "tick @" + std::to_string(c.tick_at);
}

TEST(KeyDecoder, EscAltAndTimeouts) {
    // The default timeout, 25 ms, counted from the last byte received.
    const TimedCase cases[] = {
        // A lone ESC is Esc once its time has passed, not before.
        {{{"\033", 0}}, 24, {}},
        {{{"\033", 0}}, 25, {kEsc}},
        {{{"\033", 0}, {"x", 25}}, 25, {kEsc, key('x')}},
        {{{"\033", 0}, {"\033", 40}}, 100, {kEsc, kEsc}},
        // ESC and a key within the timeout is Alt with the key.
        {{{"\033", 0}, {"m", 10}}, 10, {ext(50)}},
        {{{"\033M", 0}, {"\033c\033h\033p\033f\033l", 1}}, 1, {ext(50), ext(46), ext(35), ext(25), ext(33), ext(38)}},
        {{{"\033q\033a\033z\033L\033o", 0}}, 0, {ext(16), ext(30), ext(44), ext(38), ext(24)}},
        {{{"\0331\0339\0330\033-\033=", 0}}, 0, {ext(120), ext(128), ext(129), ext(130), ext(131)}},
        // Alt with a key that has no PC code: both dropped.
        {{{"\033!\033 \033;\033\r\033\x7f", 0}, {"k", 5}}, 100, {key('k')}},
        {{{"\033\xc3\xa9", 0}, {"k", 5}}, 100, {key('k')}},
        // ESC ESC: Alt with a sequence is the plain key; otherwise one Esc for each ESC.
        {{{"\033\033[A\033\033OB\033\033[5;3~", 0}}, 0, {ext(72), ext(80), ext(73)}},
        {{{"\033\033", 0}}, 100, {kEsc, kEsc}},
        {{{"\033\033\033", 0}}, 100, {kEsc, kEsc, kEsc}},
        {{{"\033\033m", 0}}, 0, {kEsc, ext(50)}},
        {{{"\033\033[", 0}}, 100, {kEsc}},
        {{{"\033\033O", 0}}, 100, {kEsc, ext(24)}},
        // Bare ESC [ and ESC O timing out: Alt+[ has no code, Alt+O is 24.
        {{{"\033[", 0}, {"x", 30}}, 100, {key('x')}},
        {{{"\033O", 0}}, 100, {ext(24)}},
        {{{"\033O", 0}, {"A", 30}}, 30, {ext(24), key('A')}},
        // A sequence arriving slowly, each byte within the timeout of the one before it.
        {{{"\033", 0}, {"[", 20}, {"1", 40}, {";", 60}, {"5", 80}, {"A", 100}}, 100, {ext(72)}},
        // An unfinished sequence timing out is dropped and its tail typed later is text.
        {{{"\033[1", 0}, {"A", 30}}, 100, {key('A')}},
        {{{"\033[15", 0}}, 100, {}},
        {{{"\033[M!", 0}, {"ab", 30}}, 100, {key('a'), key('b')}},
        {{{"\033[[", 0}, {"A", 30}}, 100, {key('A')}},
    };
    // The result must not depend on whether the caller ticks between the bytes.
    for (bool tick_between : {false, true}) {
        for (const TimedCase& c : cases) {
            SCOPED_TRACE(describe(c) + (tick_between ? " (ticking)" : ""));
            KeyDecoder d;
            for (const Feed& f : c.feeds) {
                for (unsigned char b : f.bytes) d.feed(b, f.at);
                if (tick_between) d.tick(f.at);
            }
            d.tick(c.tick_at);
            EXPECT_EQ(show(drain(d)), show(c.expected));
        }
    }
}

TEST(KeyDecoder, Deadline) {
    KeyDecoder d;
    EXPECT_EQ(d.deadline(), -1);
    d.feed(0x1B, 100);
    EXPECT_EQ(d.deadline(), 125);
    d.feed('[', 110);
    EXPECT_EQ(d.deadline(), 135);
    d.tick(134);
    EXPECT_EQ(d.deadline(), 135);
    d.feed('A', 130);
    EXPECT_EQ(d.deadline(), -1);
    d.feed(0xC3, 200);
    EXPECT_EQ(d.deadline(), 225);
    d.tick(225);
    EXPECT_EQ(d.deadline(), -1);

    KeyDecoder slow(100);
    slow.feed(0x1B, 0);
    EXPECT_EQ(slow.deadline(), 100);
    slow.feed('x', 60);
    KeyEvent k;
    ASSERT_TRUE(slow.pop(k));
    EXPECT_EQ(k, ext(45));
    EXPECT_EQ(slow.deadline(), -1);
}

TEST(KeyDecoder, Utf8) {
    const TestCase cases[] = {
        // Characters of code page 437.
        {"\xc3\xa9\xc3\xbc\xc3\x87", {key(char(0x82)), key(char(0x81)), key(char(0x80))}},
        {"\xc2\xbd\xc3\x9f\xc2\xa0", {key(char(0xAB)), key(char(0xE1)), key(char(0xFF))}},
        {"\xe2\x94\x80\xe2\x96\x91\xe2\x82\xa7", {key(char(0xC4)), key(char(0xB0)), key(char(0x9E))}},
        {"\xce\xb1\xe2\x88\x9a", {key(char(0xE0)), key(char(0xFB))}},
        // Not in the code page: dropped, also the glyphs it shows for control codes.
        {"\xe2\x82\xac" "a\xf0\x9f\x98\x80" "b", {key('a'), key('b')}},
        {"\xe2\x99\xaa\xe2\x98\xba\xe2\x8c\x82\xe2\x86\x91", {}},
        {"\xc2\x85", {}},
        // Invalid bytes are dropped; a character cut short drops only what was read of it.
        {"\x80" "a\xbf\xfe\xff\xc0\xaf\xc1\xbf", {key('a')}},
        {"\xc3(", {key('(')}},
        {"\xe2\x94" "x", {key('x')}},
        {"\xc3\033[A", {ext(72)}},
        {"\xe0\x80\x80\xed\xa0\x80\xf0\x80\x80\x80", {}},
        {"\xf4\x90\x80\x80\xf5\x80\x80\x80", {}},
        {"\xc3\xc3\xa9", {key(char(0x82))}},
        {"\xe2\x94", {}},
    };
    for (const TestCase& c : cases) {
        SCOPED_TRACE("input: " + hex(c.bytes));
        KeyDecoder d;
        for (unsigned char b : c.bytes) d.feed(b, 0);
        d.tick(1000);
        EXPECT_EQ(show(drain(d)), show(c.expected));
    }
}

}  // namespace
