// Golden screens: the pages of the return as the user sees them, text and attributes, compared
// with files under tests/golden (expect_golden).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "prep/hook.h"
#include "returns/form1042_pages.h"
#include "returns/records.h"
#include "prep/s1042_screen.h"
#include "tests/test_support.h"
#include "toolkit/form_status.h"
#include "toolkit/toolkit.h"
#include "prep/prep_context.h"

namespace {

// The screen while the page waits for its first key.
HeadlessHost& page_screen(PrepContext& ctx, Screen& s, const FieldDef* table) {
    ctx.rec = PrepRecords{};
    std::strcpy(toolkit().ed.form_label, "1042  ");
    std::strcpy(toolkit().ed.file_label, "        ACME");
    s.host.record_screens = true;
    s.host.type("\x1b");
    form_edit(ctx.engine, table, 0);
    return s.host;
}

TEST(Golden, Form1042Pages) {
    PrepContext ctx;
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page + 1);
        Screen s;
        HeadlessHost& host = page_screen(ctx, s, form1042_pages(ctx.rec.r1042)[page].data());
        expect_golden("form1042_page" + std::to_string(page + 1) + ".txt", host.screens.at(0));
        if (page == 0) expect_golden("form1042_page1.attr", host.dump_attrs());
    }
}

TEST(Golden, Form1042SPage) {
    PrepContext ctx;
    Screen s;
    std::strcpy(ctx.s1042.form_pos_text, "1");
    std::strcpy(ctx.s1042.form_count_text, "1");
    HeadlessHost& host = page_screen(ctx, s, form1042s_page(ctx));
    expect_golden("form1042s_page.txt", host.screens.at(0));
}

}  // namespace
