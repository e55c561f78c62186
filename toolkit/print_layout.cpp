// Printing a layout of items.

#include "toolkit/print_layout.h"

#include <cstring>

namespace {

std::string_view slot_at(const void* data, const PrintItem& item) {
    if (!data) return {};
    const char* slot = static_cast<const char*>(data) + item.offset;
    return std::string_view(slot, strnlen(slot, item.size));
}

// Adds one in-line item to the line being built.
void append_item(std::string& line, const PrintItem& item, const void* data) {
    switch (item.op) {
    case PrintOp::Code: line += g_prn.codes.*item.code; break;
    case PrintOp::Text: line.append(item.text, item.len); break;
    case PrintOp::Field: prn_append_field(line, slot_at(data, item), item.width); break;
    case PrintOp::Value: line += slot_at(data, item); break;
    case PrintOp::Run: line.append(std::size_t(item.width > 0 ? item.width : 0), item.ch); break;
    default: break;
    }
}

}  // namespace

int print_layout(std::span<const PrintItem> items, const void* data) {
    std::string line;
    line.reserve(256);  // the longest lines with their codes: no growing on the way
    for (const PrintItem& item : items) {
        int esc = 0;
        switch (item.op) {
        case PrintOp::Send: esc = prn_puts(g_prn.codes.*item.code); break;
        case PrintOp::Puts: esc = prn_puts(std::string_view(item.text, item.len)); break;
        case PrintOp::End:
            // Every string's key poll counts: an Esc typed while the line end goes out stops the
            // print as well as one typed during the line.
            if (!line.empty()) esc = prn_puts(line);
            if (!esc) esc = prn_puts(g_prn.codes.crlf);
            line.clear();
            break;
        case PrintOp::Center: esc = prn_center(item.text); break;
        case PrintOp::CenterUl: esc = prn_center_ul(item.text); break;
        default: append_item(line, item, data); break;
        }
        if (esc) return 0;
    }
    if (!line.empty() && prn_puts(line)) return 0;  // a last line without its PL_END
    return 1;
}

std::string print_layout_line(std::span<const PrintItem> items, const void* data) {
    std::string line;
    for (const PrintItem& item : items) {
        if (item.op == PrintOp::End) break;
        append_item(line, item, data);
    }
    return line;
}
