#include "mag/run_ui.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "mag/writer.h"
#include "platform/host.h"

#include "toolkit/kbd.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

void run_wait_key() {
    cursor_type(0);
    std::uint8_t ch = 0, scan = 0;
    kbd_getkey(ch, scan);
    cursor_type(1);
}

void run_line(int h, int row, std::string_view text, int width) {
    // Exactly to the right edge: a longer text would wrap into the next row (or scroll the window
    // from its last row).
    std::string line(text.substr(0, std::size_t(width - 1)));
    line.resize(std::size_t(width - 1), ' ');
    win_puts(h, 2, row, line);
}

namespace {

// The form count is painted at most this often while a payer's forms are filed, and shown on the
// terminal as it is painted: thousands of forms go by in a few milliseconds, faster than anyone
// reads them.
constexpr std::int64_t kProgressPaintMs = 25;

struct ProgressWindow {
    int handle = 0;
    bool painted = false;  // a form count is on the window
    std::int64_t painted_at = 0;
};

}  // namespace

FilingProgress run_progress_window() {
    auto window = std::make_shared<ProgressWindow>();
    FilingProgress p;
    p.payer_begun = [window](const std::string& name) {
        window->handle = win_open(10, 7, 60, 2, kFrameSingle, "", toolkit().video.normal, toolkit().video.reverse);
        window->painted = false;
        win_puts(window->handle, 2, 1, "File: " + name);
    };
    // A payer's first form and its last are always painted.
    p.form = [window](int n, int count) {
        Host* host = toolkit().video.host;
        const std::int64_t now = host ? host->now_ms() : 0;
        if (window->painted && n != count && now - window->painted_at < kProgressPaintMs) return;
        char line[64];
        std::snprintf(line, sizeof line, "Form 1042-S, form # %-4dof %-4d", n, count);
        win_puts(window->handle, 2, 2, line);
        win_show(window->handle);
        window->painted = true;
        window->painted_at = now;
        if (host) host->present();
    };
    p.payer_done = [window] {
        if (window->handle) win_close(window->handle);
        window->handle = 0;
    };
    return p;
}
