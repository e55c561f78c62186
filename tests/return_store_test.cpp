// The store of a return's files tells what failed by its status and shows nothing; the Forms 1042-S
// fields of the rules are those the entry screen's page edits, in the page's order.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "forms/form.h"
#include "prep/s1042_screen.h"
#include "returns/return_store.h"
#include "returns/s1042_rules.h"
#include "tests/test_support.h"
#include "prep/prep_context.h"

namespace {

std::string bytes_of(const Record1042S& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

TEST(ReturnStore, StatusesWithoutAScreen) {
    // No host is set up: a box would have nowhere to go.
    TempDir dir;
    Record1042 f;
    std::strcpy(f.agent_name, "LEFT OVER");
    EXPECT_EQ(ReturnStore::load_1042("NONE", f), StoreStatus::missing);
    EXPECT_STREQ(f.agent_name, "");

    ReturnStore j97;
    Record1042S form{};
    errno = 0;
    EXPECT_EQ(j97.write(1, form), StoreStatus::failed);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(j97.for_each(1, [](int, const Record1042S&) { return true; }), StoreStatus::failed);
    EXPECT_EQ(j97.open_existing("NONE"), StoreStatus::missing);

    // A file ending inside a slot is made whole on open; a slot past its end reads as empty.
    std::strcpy(form.recipient_last_name, "Adams");
    dir.write("ACME.J97", bytes_of(form) + "ab");
    ASSERT_EQ(j97.open("ACME"), StoreStatus::ok);
    EXPECT_EQ(dir.read("ACME.J97").size(), 2 * sizeof(Record1042S));
    Record1042S second;
    EXPECT_EQ(j97.read(2, second), StoreStatus::ok);
    EXPECT_STREQ(second.void_x, "a");  // ended within its slot
    EXPECT_EQ(j97.read(3, second), StoreStatus::missing);
    EXPECT_EQ(bytes_of(second), bytes_of(Record1042S{}));
    Record1042S last{};
    EXPECT_EQ(j97.move_down(2, 2, &last), StoreStatus::ok);
    EXPECT_STREQ(last.void_x, "a");
}

TEST(S1042Fields, AreThoseOfTheEntryPageInItsOrder) {
    PrepContext ctx;
    Screen screen;
    const char* base = reinterpret_cast<const char*>(&ctx.rec.r1042s);
    std::vector<Field1042S> entered;
    std::vector<bool> on_page(kFields1042SCount);
    for (const FieldDef* f = form1042s_page(ctx); f->column != 0; ++f) {
        Field1042S field;
        if (!is_stop(*f) || !s1042_field_at(std::size_t(f->buffer - base), field)) continue;
        const Field1042SInfo& info = s1042_field(field);
        SCOPED_TRACE(info.name);
        on_page[std::size_t(field)] = true;
        EXPECT_EQ(std::size_t(f->width), info.size - 1);
        EXPECT_EQ(f->kind == FieldKind::ReadOnly, info.computed);  // read-only on the page
        EXPECT_EQ(f->width == 10, info.amount);
        if (!info.computed) entered.push_back(field);
    }
    const auto order = s1042_entry_order();
    EXPECT_EQ(entered, std::vector<Field1042S>(order.begin(), order.end()));
    // The one field the page does not show is the record number the screen sets.
    for (std::size_t i = 0; i < kFields1042SCount; ++i)
        EXPECT_EQ(on_page[i], Field1042S(i) != Field1042S::record_number) << s1042_fields()[i].name;
}

}  // namespace
