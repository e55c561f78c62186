// Fuzzes the key decoder with bytes and the time between them. The input is read as pairs: a
// delay (its low six bits, 0-63 ms, so both sides of the Esc timeout are reached; its top bit
// also ticks the decoder at the new time) and a byte. Checks that every key is well formed and
// that the decoder never keeps anything once its time has passed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/keydecode.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void drain(KeyDecoder& d) {
    KeyEvent k;
    while (d.pop(k)) check((k.ch != 0 && k.scan == 0) || (k.ch == 0 && k.scan != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kTimeout = 25;
    KeyDecoder d(kTimeout);
    std::int64_t now = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        now += data[i] & 0x3F;
        if (data[i] & 0x80) {
            d.tick(now);
            check(d.deadline() == -1 || d.deadline() > now);
        }
        d.feed(data[i + 1], now);
        // Pending input waits for the timeout counted from this byte.
        check(d.deadline() == -1 || d.deadline() == now + kTimeout);
        drain(d);
    }
    if (size % 2 == 1) d.feed(data[size - 1], now);
    d.tick(now + 1000000);
    check(d.deadline() == -1);
    drain(d);
    // Nothing stays pending: a byte after everything is settled is decoded on its own.
    d.feed('x', now + 2000000);
    KeyEvent k;
    check(d.pop(k) && k == KeyEvent{'x', 0} && !d.pop(k));
    return 0;
}
