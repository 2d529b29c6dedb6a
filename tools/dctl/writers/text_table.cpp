/*
 * Builds the whole text of a report in one string, block by block. A block with its own text_form
 * writes itself; the others go out as a table or as fields. Both take their values from
 * text_value, which passes text through text_escape, so the widths are measured on the escaped
 * form that is printed. Nothing is kept between calls.
 */
#include "writers/text_table.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "writers/utf8.h"

namespace dctl {

namespace {

// Terminal columns of a UTF-8 text: continuation bytes take none.
size_t width(std::string_view s) {
    return size_t(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A column key as a table header: "ext_id" -> "EXT-ID".
std::string heading(std::string_view key) {
    std::string h(key);
    for (char &c : h) {
        if (c == '_')
            c = '-';
        else if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return h;
}

void pad(std::string &out, std::string_view cell, size_t to) {
    out += cell;
    // The comparison comes first because the sizes are unsigned: a cell wider than to would wrap
    // the difference to a huge count.
    out.append(to > width(cell) ? to - width(cell) : 0, ' ');
}

void render_fields(const Block &b, std::string &out) {
    // Widest key with its colon; one blank more separates it from the value. With keys "id" and
    // "name" this is 5, so "id:" is padded to 6 columns.
    size_t key_width = 0;
    // Field keys stay as in JSON: several are the library's own C names.
    for (const Field &f : b.fields) key_width = std::max(key_width, f.first.size() + 1);
    for (const Field &f : b.fields) {
        std::string key = f.first + ":";
        // Only two or more lines are spread out here; a single one, or none, goes through
        // text_value below, which gives "-" for none.
        if (f.second.kind == Value::Kind::kLines && f.second.items.size() > 1) {
            for (size_t i = 0; i < f.second.items.size(); ++i) {
                // Later items get an empty key of the same width, so they line up under the first.
                pad(out, i ? "" : key, key_width + 1);
                out += text_escape(f.second.items[i]);
                out += "\n";
            }
            continue;
        }
        pad(out, key, key_width + 1);
        out += text_value(f.second, " ");
        out += "\n";
    }
}

void render_table(const Block &b, std::string &out) {
    if (b.rows.empty()) {
        out += "(none)\n";
        return;
    }
    // All cells are rendered before any line is written, since a column's width depends on its
    // last row too.
    std::vector<std::vector<std::string>> cells;
    std::vector<size_t> widths;
    for (const std::string &c : b.columns) widths.push_back(heading(c).size());
    for (const Row &r : b.rows) {
        cells.emplace_back();
        for (size_t i = 0; i < b.columns.size(); ++i) {
            // A row shorter than the header is filled up with "-"; cells beyond the last column
            // are dropped, which keeps i valid for widths.
            cells.back().push_back(i < r.size() ? text_value(r[i], ",") : "-");
            widths[i] = std::max(widths[i], width(cells.back().back()));
        }
    }
    auto line = [&](const std::vector<std::string> &row) {
        std::string l;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i + 1 == row.size())
                l += row[i];  // no trailing blanks
            else
                pad(l, row[i], widths[i] + 2);
        }
        out += l + "\n";
    };
    std::vector<std::string> head;
    for (const std::string &c : b.columns) head.push_back(heading(c));
    line(head);
    for (const auto &row : cells) line(row);
}

}  // namespace

std::string text_escape(std::string_view s) {
    std::string e;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = utf8_length(s, i);
        if (n > 1) {
            e.append(s.substr(i, n));
            i += n;
            continue;
        }
        // A broken sequence advances by one byte only, so a good character right after it is still
        // found: the bytes C3 41 give "\xc3A".
        ++i;
        if (c == '\n')
            e += "\\n";
        else if (c == '\t')
            e += "\\t";
        else if (c == '\r')
            e += "\\r";
        else if (n == 0 || c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            e += buf;
        } else {
            e += char(c);
        }
    }
    return e;
}

std::string text_value(const Value &v, std::string_view list_separator) {
    switch (v.kind) {
        case Value::Kind::kNull:
        case Value::Kind::kAbsent:
            return "-";
        case Value::Kind::kBool:
            return v.flag ? "yes" : "no";
        case Value::Kind::kInt:
            return std::to_string(v.number);
        case Value::Kind::kHex: {
            char buf[24];
            // digits is a minimum width: 4 digits with bits 0x1f give "0x001f", and a longer
            // number is not cut.
            std::snprintf(buf, sizeof buf, "0x%0*" PRIx64, v.digits, v.bits);
            return buf;
        }
        case Value::Kind::kText:
            return v.text.empty() ? "\"\"" : text_escape(v.text);  // "-" is for absent
        case Value::Kind::kWords:
        case Value::Kind::kLines: {
            if (v.items.empty()) return "-";
            std::string joined;
            for (size_t i = 0; i < v.items.size(); ++i) {
                if (i) joined += list_separator;
                // An empty item is quoted so that it still shows between separators, as in a,"",b.
                joined += v.items[i].empty() ? "\"\"" : text_escape(v.items[i]);
            }
            return joined;
        }
    }
    return "-";
}

std::string render_text(const Report &report) {
    std::string out;
    bool first = true;
    for (const Block &b : report.blocks) {
        // The first block never gets a heading, and a block without text_heading follows the
        // previous one with no blank line.
        if (!first && b.text_heading) out += "\n";
        if (!first && b.text_heading) out += b.name + ":\n";
        first = false;
        if (b.text_form)
            out += b.text_form(b);
        else if (b.is_table)
            render_table(b, out);
        else
            render_fields(b, out);
    }
    return out;
}

}  // namespace dctl
