// What a command found, as data: the text and the JSON renderers both read
// this one structure, so the two forms cannot drift apart.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dctl {

// One value of a field or of a table cell.
struct Value {
    // kAbsent: left out of the JSON form (a position of a whole-file problem), "-" in text.
    enum class Kind { kNull, kAbsent, kBool, kInt, kHex, kText, kWords, kLines };
    Kind kind = Kind::kNull;
    bool flag = false;
    int64_t number = 0;
    uint64_t bits = 0;
    int digits = 16;  // kHex: written with this many hex digits
    std::string text;
    std::vector<std::string> items;  // kWords: one line, blank-separated; kLines: a line each

    static Value null() { return {}; }
    static Value absent() {
        Value v;
        v.kind = Kind::kAbsent;
        return v;
    }
    static Value boolean(bool b) {
        Value v;
        v.kind = Kind::kBool;
        v.flag = b;
        return v;
    }
    static Value integer(int64_t n) {
        Value v;
        v.kind = Kind::kInt;
        v.number = n;
        return v;
    }
    static Value hex(uint64_t b, int digits = 16) {
        Value v;
        v.kind = Kind::kHex;
        v.bits = b;
        v.digits = digits;
        return v;
    }
    // A null C text stays null, so "absent" and "empty" remain distinguishable.
    static Value text_or_null(const char *s) { return s ? str(s) : null(); }
    static Value str(std::string s) {
        Value v;
        v.kind = Kind::kText;
        v.text = std::move(s);
        return v;
    }
    static Value words(std::vector<std::string> w) {
        Value v;
        v.kind = Kind::kWords;
        v.items = std::move(w);
        return v;
    }
    static Value lines(std::vector<std::string> l) {
        Value v;
        v.kind = Kind::kLines;
        v.items = std::move(l);
        return v;
    }
};

using Field = std::pair<std::string, Value>;  // key in snake_case
using Row = std::vector<Value>;               // one cell per column

// A named part of a report: key/value fields, or a table of rows.
struct Block {
    std::string name;  // JSON key; text heading when not the first block
    bool is_table = false;
    std::vector<Field> fields;         // !is_table
    std::vector<std::string> columns;  // is_table: keys of the cells, in order
    std::vector<Row> rows;
    // A text form of its own instead of aligned fields or columns (diagnostics
    // read as lines); the JSON form is the same either way.
    std::function<std::string(const Block &)> text_form;
    bool text_heading = true;  // false: the text form prints no heading
};

struct Report {
    std::vector<Block> blocks;

    Block &fields(std::string name) {
        blocks.push_back({});
        blocks.back().name = std::move(name);
        return blocks.back();
    }
    Block &table(std::string name, std::vector<std::string> columns) {
        Block &b = fields(std::move(name));
        b.is_table = true;
        b.columns = std::move(columns);
        return b;
    }
};

}  // namespace dctl
