#include "writers/json_writer.h"

#include <cinttypes>
#include <cstdio>

#include "writers/utf8.h"

namespace dctl {

namespace {

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string hex_bytes(std::string_view s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

class Writer {
  public:
    std::string out;

    void value(const Value &v, int depth) {
        switch (v.kind) {
            case Value::Kind::kNull:
            case Value::Kind::kAbsent:
                out += "null";
                break;
            case Value::Kind::kBool:
                out += v.flag ? "true" : "false";
                break;
            case Value::Kind::kInt:
                out += std::to_string(v.number);
                break;
            case Value::Kind::kHex: {
                // As a string: a 64-bit mask does not survive a JSON number.
                char buf[24];
                std::snprintf(buf, sizeof buf, "\"0x%0*" PRIx64 "\"", v.digits, v.bits);
                out += buf;
                break;
            }
            case Value::Kind::kText:
                out += json_quote(v.text);
                break;
            case Value::Kind::kWords:
            case Value::Kind::kLines:
                array(v.items, depth, [&](const std::string &item) { out += json_quote(item); });
                break;
        }
    }

    void member(std::string_view key, int depth) {
        indent(depth);
        out += json_quote(key);
        out += ": ";
    }

    void fields(const std::vector<std::string> &keys, const Row &cells, int depth) {
        out += "{";
        bool any = false;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i < cells.size() && cells[i].kind == Value::Kind::kAbsent) continue;
            out += any ? ",\n" : "\n";
            any = true;
            member(keys[i], depth + 1);
            value(i < cells.size() ? cells[i] : Value::null(), depth + 1);
            // The text above has U+FFFD for broken bytes: the bytes themselves, for a
            // program that passes the name back.
            if (i < cells.size() && cells[i].kind == Value::Kind::kText &&
                !valid_utf8(cells[i].text)) {
                out += ",\n";
                member(keys[i] + "_bytes", depth + 1);
                out += "\"" + hex_bytes(cells[i].text) + "\"";
            }
        }
        out += any ? "\n" : "}";
        if (any) {
            indent(depth);
            out += "}";
        }
    }

    void block(const Block &b, int depth) {
        if (!b.is_table) {
            std::vector<std::string> keys;
            Row cells;
            for (const Field &f : b.fields) {
                keys.push_back(f.first);
                cells.push_back(f.second);
            }
            fields(keys, cells, depth);
            return;
        }
        array(b.rows, depth, [&](const Row &row) { fields(b.columns, row, depth + 1); });
    }

  private:
    // One element a line, each written by put; "[]" when there is none.
    template <class List, class Put>
    void array(const List &list, int depth, Put put) {
        if (list.empty()) {
            out += "[]";
            return;
        }
        out += "[";
        for (size_t i = 0; i < list.size(); ++i) {
            out += i ? ",\n" : "\n";
            indent(depth + 1);
            put(list[i]);
        }
        out += "\n";
        indent(depth);
        out += "]";
    }

    void indent(int depth) { out.append(size_t(depth) * 2, ' '); }
};

}  // namespace

std::string json_quote(std::string_view s) {
    std::string q = "\"";
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = utf8_length(s, i);
        if (n == 0) {
            q += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) {
            q.append(s.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
            case '"':
                q += "\\\"";
                break;
            case '\\':
                q += "\\\\";
                break;
            case '\n':
                q += "\\n";
                break;
            case '\t':
                q += "\\t";
                break;
            case '\r':
                q += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    q += buf;
                } else {
                    q += char(c);
                }
        }
        ++i;
    }
    q += "\"";
    return q;
}

std::string render_json(const Report &report) {
    Writer w;
    // Raised when a field changes meaning or goes; a new field keeps it.
    w.out = "{\n  \"schema_version\": " + std::to_string(kSchemaVersion);
    for (size_t i = 0; i < report.blocks.size(); ++i) {
        w.out += ",\n";
        w.member(report.blocks[i].name, 1);
        w.block(report.blocks[i], 1);
    }
    w.out += "\n}\n";
    return w.out;
}

}  // namespace dctl
