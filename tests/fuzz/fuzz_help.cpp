// Fuzzes the help viewer: any bytes as a help file are opened at a page the input chooses and
// paged through. Checks that the viewer comes back and leaves the screen as it found it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/headless_host.h"
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/help.h"
#include "toolkit/msgbox.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_fresh_dir();
    int start = size > 0 ? data[0] % 8 : 1;  // 0 (nothing shown) to 7
    if (size > 0) ++data, --size;
    fuzz_write("fuzz.hlp", data, size);
    HeadlessHost host;
    toolkit_attach(host);
    video_init();
    video_shadow_query();
    win_init();
    help_request_init();
    std::strcpy(toolkit().help.file_name, "fuzz.hlp");
    std::strcpy(toolkit().help.title, "Fuzz Help  <ESC> to Exit");
    toolkit().help.start_page = start;
    Cell before[kScreenRows * kScreenCols];
    std::memcpy(before, host.vram, sizeof before);
    // Paging keys, then Esc for the viewer; a key for a warning box, which comes first if any.
    host.key(kScanPgDn).key(kScanPgDn).key(kScanPgUp).key(kScanPgUp).key(kScanPgUp).type("\x1b");
    bool ended = true;
    try {
        help_show();
    } catch (const ScriptExhausted&) {
        ended = false;
    }
    fuzz_check(ended, "the viewer did not come back on Esc");
    fuzz_check(std::memcmp(before, host.vram, sizeof before) == 0, "the screen was not restored");
    return 0;
}
