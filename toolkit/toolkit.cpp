#include "toolkit/toolkit.h"

#include "platform/printer_port.h"
#include "toolkit/form_status.h"
#include "toolkit/kbd.h"
#include "toolkit/line_edit.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

Toolkit toolkit_detail::instance;

void toolkit_attach(Host& host) {
    Toolkit& tk = toolkit();
    const char* help_dir = tk.help_dir_override;
    tk = Toolkit{};
    tk.video.host = &host;
    tk.help_dir_override = help_dir;
    // A print job left open by an earlier run on this process (tests) ends here.
    printer_port_close_all();
    prn_reset();
}

void bell() {
    if (toolkit().video.host) toolkit().video.host->bell();
}
