#include "forms/page.h"

#include "toolkit/form_status.h"
#include "toolkit/toolkit.h"

namespace {

char g_no_buffer[2];  // what prompt-only entries point at: never shown, never edited

FieldDef entry(int col, int row, const char* prompt, char* buffer, int width, int pfg, int pbg, int efg, int ebg,
               FieldKind kind) {
    return FieldDef{std::int16_t(col), std::int16_t(row), prompt, buffer ? buffer : g_no_buffer,
                    std::int16_t(width), std::int16_t(pfg), std::int16_t(pbg), std::int16_t(efg), std::int16_t(ebg),
                    kind};
}

}  // namespace

std::deque<std::string>& page_texts() {
    static std::deque<std::string> texts;
    return texts;
}

PageBuilder& PageBuilder::label(int col, int row, const char* prompt, bool bright) {
    entries.push_back(entry(col, row, prompt, nullptr, 0, kBlack, kGreen, kBlack, bright ? kCyan : kLightGrey,
                            bright ? FieldKind::Title : FieldKind::Input));
    return *this;
}

PageBuilder& PageBuilder::status_label(int col, int row, const char* prompt) {
    entries.push_back(entry(col, row, prompt, nullptr, 0, kCyan, kGreen, kBlack, kLightGrey, FieldKind::Status));
    return *this;
}

PageBuilder& PageBuilder::input(int col, int row, const char* prompt, char* buffer, int width) {
    entries.push_back(entry(col, row, prompt, buffer, width, kBlack, kGreen, kBlack, kLightGrey, FieldKind::Input));
    return *this;
}

PageBuilder& PageBuilder::input_not_date(int col, int row, const char* prompt, char* buffer, int width) {
    entries.push_back(entry(col, row, prompt, buffer, width, kBlack, kGreen, kCyan, kLightGrey, FieldKind::NotDate));
    return *this;
}

PageBuilder& PageBuilder::read_only(int col, int row, const char* prompt, char* buffer, int width) {
    entries.push_back(entry(col, row, prompt, buffer, width, kBlack, kCyan, kBlack, kLightGrey, FieldKind::ReadOnly));
    return *this;
}

PageBuilder& PageBuilder::status(int col, int row, const char* prompt, char* buffer, int width) {
    entries.push_back(entry(col, row, prompt, buffer, width, kCyan, kGreen, kBlack, kLightGrey, FieldKind::Status));
    return *this;
}

const char* PageBuilder::keep(std::string text) {
    page_texts().push_back(std::move(text));
    return page_texts().back().c_str();
}

std::vector<FieldDef> PageBuilder::finish() {
    status(1, 25, "", toolkit().ed.key_help, 49);
    status(51, 25, "FORM:", toolkit().ed.form_label, 6);
    status(63, 25, "FILE:", toolkit().ed.file_label, 12);
    return end();
}

std::vector<FieldDef> PageBuilder::end() {
    entries.push_back(FieldDef{0, 0, "", g_no_buffer, 0, 0, 0, 0, 0});
    return std::move(entries);
}
