// Prints the recipient copies of every Form 1042-S of a return to a file, as one print job with
// the printer type of "wdprnt": the pages `talvo-batch copies` renders, for the virtual printer to
// render from a file as the reference of that figure.
//
//   talvo_copies_prn NAME OUT.prn

#include <cstdio>
#include <cstdlib>

#include "platform/headless_host.h"
#include "prep/print_forms.h"
#include "returns/records.h"
#include "prep/return_file.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: talvo_copies_prn NAME OUT.prn\n");
        return 2;
    }
    PrepContext ctx;
    HeadlessHost host;
    host.polls_see_keys = false;
    toolkit_attach(host);
    video_init();
    win_init();
    ::setenv("TALVO_LPT1", argv[2], 1);
    ::setenv("TALVO_LPT2", argv[2], 1);
    if (!record1042_load(ctx, argv[1], false) || !s1042_open_existing(ctx, argv[1])) return 1;
    bool ok = true;
    {
        PrnJob job;
        s1042_for_each(ctx, ctx.rec.r1042.form_count, [&](int, const Record1042S& form) {
            ctx.rec.r1042s = form;
            ok = print_1042s_recipient_copies(ctx) != 0;
            return ok;
        });
        ok = job.finish() == 0 && ok;
    }
    return ok ? 0 : 1;
}
