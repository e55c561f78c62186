// magmedia: start-up, the filer menu and leaving.

#include "mag/magmedia.h"

#include "mag/filing.h"
#include "mag/maginfo.h"
#include "returns/return_file.h"
#include "toolkit/help.h"
#include "toolkit/screen.h"

int info_pages(const std::string&) { return kKeyEsc; }

int magmedia_main(Host& host, int argc, const char* const* argv) {
    try {
        toolkit_attach(host);
        g_mag = MagSession{};
        video_init();
        video_shadow_query();
        win_init();
        help_request_init();
        g_mag.file_name = argc > 1 && argv[1] ? argv[1] : "";
        g_mag.info_path = data_file_name(g_mag.file_name.c_str(), ".ad3");
        load_maginfo(g_mag.info_path, g_mag.info);
        info_pages(g_mag.file_name);
        save_maginfo(g_mag.info_path, g_mag.info);
        return 0;
    } catch (const ProgramExit& e) {
        return e.status;
    }
}
