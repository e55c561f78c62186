// Printing a layout of items.

#include "toolkit/print_layout.h"
#include "toolkit/toolkit.h"

#include <algorithm>
#include <cstring>

namespace {

std::string_view slot_at(const void* data, const PrintItem& item) {
    if (!data) return {};
    const char* slot = static_cast<const char*>(data) + item.offset;
    return std::string_view(slot, strnlen(slot, item.size));
}

}  // namespace

bool PreparedLayout::ready() const {
    if (!made_) return false;
    for (const auto& [code, value] : codes_used_)
        if (toolkit().prn.codes.*code != value) return false;
    return true;
}

void PreparedLayout::make_ready() {
    joined_.clear();
    steps_.clear();
    codes_used_.clear();
    auto join_code = [&](std::string PrinterCodes::*code) {
        bool seen = false;
        for (const auto& used : codes_used_) seen = seen || used.first == code;
        if (!seen) codes_used_.emplace_back(code, toolkit().prn.codes.*code);
        return std::string_view(toolkit().prn.codes.*code);
    };
    // Texts are joined onto the last step when it is a text itself.
    auto join = [&](std::string_view text) {
        if (text.empty()) return;
        if (steps_.empty() || steps_.back().step != Step::Bytes)
            steps_.push_back({Step::Bytes, std::uint32_t(joined_.size()), 0});
        joined_ += text;
        steps_.back().len += std::uint32_t(text.size());
    };
    for (const PrintItem& item : items_) {
        switch (item.op) {
        case PrintOp::Code: join(join_code(item.code)); break;
        case PrintOp::Text: join(std::string_view(item.text, item.len)); break;
        case PrintOp::Run:
            if (item.width > 0) join(std::string(std::size_t(item.width), item.ch));
            break;
        case PrintOp::Field:
            join(join_code(&PrinterCodes::ul_on));
            steps_.push_back({Step::Cell, 0, 0, &item});
            join(join_code(&PrinterCodes::ul_off));
            break;
        case PrintOp::Value: steps_.push_back({Step::Value, 0, 0, &item}); break;
        case PrintOp::End: steps_.push_back({Step::End, 0, 0, &item}); break;
        case PrintOp::Send: steps_.push_back({Step::Send, 0, 0, &item}); break;
        case PrintOp::Puts: steps_.push_back({Step::Puts, 0, 0, &item}); break;
        case PrintOp::Center: steps_.push_back({Step::Center, 0, 0, &item}); break;
        case PrintOp::CenterUl: steps_.push_back({Step::CenterUl, 0, 0, &item}); break;
        }
    }
    // The line is built in place in a buffer as long as the longest line can be.
    std::size_t line = 0, longest = 0;
    for (const Prepared& p : steps_) {
        switch (p.step) {
        case Step::Bytes: line += p.len; break;
        case Step::Cell: line += prn_cell_bound(p.item->size, p.item->width); break;
        case Step::Value: line += p.item->size; break;
        case Step::End:
            longest = std::max(longest, line);
            line = 0;
            break;
        default: break;
        }
    }
    line_.assign(std::max(longest, line), '\0');
    made_ = true;
}

// Writes one in-line step of the line being built at `at`; returns how many characters.
std::size_t PreparedLayout::put(char* at, const Prepared& p, const void* data) const {
    switch (p.step) {
    case Step::Bytes: std::memcpy(at, joined_.data() + p.begin, p.len); return p.len;
    case Step::Cell: return prn_put_cell(at, slot_at(data, *p.item), p.item->width);
    case Step::Value: {
        const std::string_view value = slot_at(data, *p.item);
        if (!value.empty()) std::memcpy(at, value.data(), value.size());
        return value.size();
    }
    default: return 0;
    }
}

int PreparedLayout::print(const void* data) {
    if (!ready()) make_ready();
    char* const line = line_.data();
    std::size_t len = 0;
    for (const Prepared& p : steps_) {
        int esc = 0;
        switch (p.step) {
        case Step::Send: esc = prn_puts(toolkit().prn.codes.*p.item->code); break;
        case Step::Puts: esc = prn_puts(std::string_view(p.item->text, p.item->len)); break;
        case Step::End:
            // Every string's key poll counts: an Esc typed while the line end goes out stops the
            // print as well as one typed during the line.
            if (len) esc = prn_puts(std::string_view(line, len));
            if (!esc) esc = prn_puts(toolkit().prn.codes.crlf);
            len = 0;
            break;
        case Step::Center: esc = prn_center(p.item->text); break;
        case Step::CenterUl: esc = prn_center_ul(p.item->text); break;
        default: len += put(line + len, p, data); break;
        }
        if (esc) return 0;
    }
    if (len && prn_puts(std::string_view(line, len))) return 0;  // a last line without its PL_END
    return 1;
}

std::string PreparedLayout::first_line(const void* data) {
    if (!ready()) make_ready();
    std::size_t len = 0;
    for (const Prepared& p : steps_) {
        if (p.step == Step::End) break;
        len += put(line_.data() + len, p, data);
    }
    return std::string(line_.data(), len);
}

int print_layout(std::span<const PrintItem> items, const void* data) { return PreparedLayout(items).print(data); }

std::string print_layout_line(std::span<const PrintItem> items, const void* data) {
    return PreparedLayout(items).first_line(data);
}
