#include "platform/printer_port.h"
#include "toolkit/form_status.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

VideoState g_video;
FormStatus g_ed;
KbdHandlers g_kbd;
UnderscoreRule g_underscore_rule = UnderscoreRule::RemoveAll;

void toolkit_attach(Host& host) {
    g_video = VideoState{};
    g_video.host = &host;
    g_ed = FormStatus{};
    g_kbd = KbdHandlers{};
    g_underscore_rule = UnderscoreRule::RemoveAll;
    // A print job left open by an earlier run on this process (tests) ends here.
    printer_port_close_all();
    prn_reset();
}

void bell() {
    if (g_video.host) g_video.host->bell();
}
