// The tool's pure helpers: nearest names, quoting, the two report forms.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/nearest_name.h"
#include "writers/json_writer.h"
#include "writers/report.h"
#include "writers/text_table.h"

namespace {

TEST(EditDistance, CountsEachKindOfEditOnce) {
    struct Case {
        std::string_view a, b;
        size_t d;
    };
    constexpr Case kCases[] = {
        {"binary", "binary", 0},  {"binray", "binary", 1}, {"binar", "binary", 1},
        {"binaryy", "binary", 1}, {"bimary", "binary", 1}, {"", "abc", 3},
        {"abc", "", 3},           {"ab", "ba", 1},         {"kitten", "sitting", 3},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(dctl::edit_distance(c.a, c.b), c.d);
        EXPECT_EQ(dctl::edit_distance(c.b, c.a), c.d);
    }
}

TEST(NearestName, SuggestsOnlyPlausibleSlips) {
    const std::vector<std::string_view> names = {"binary", "config",   "name",
                                                 "pid",    "pid-name", "mode-protocol-master"};
    struct Case {
        std::string_view word, want;
    };
    constexpr Case kCases[] = {
        {"binray", "binary"},
        {"confg", "config"},
        {"mode-protocl-master", "mode-protocol-master"},
        {"pid-nmae", "pid-name"},
        {"binary", ""},        // itself: nothing to suggest
        {"vendor-notes", ""},  // nothing near
        {"pd", ""},            // one edit is half of a two-letter word: too far
        {"", ""},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.word));
        EXPECT_EQ(dctl::nearest_name(c.word, names), c.want);
    }
    EXPECT_EQ(dctl::nearest_name(std::string(10000, 'x'), names), "");
}

TEST(JsonQuote, KeepsTheDocumentValidForAnyBytes) {
    struct Case {
        std::string_view in, out;
    };
    const Case kCases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"a\nb\tc\r", "\"a\\nb\\tc\\r\""},
        {std::string_view("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // UTF-8 stays
        {"\xe2\x82\xac", "\"\xe2\x82\xac\""},
        {"\xff", "\"\\ufffd\""},                        // not UTF-8
        {"\xc3", "\"\\ufffd\""},                        // cut sequence
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // surrogate
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.out));
        EXPECT_EQ(dctl::json_quote(c.in), c.out);
    }
}

TEST(TextEscape, KeepsOneValueOnOneLine) {
    EXPECT_EQ(dctl::text_escape("a\nb"), "a\\nb");
    EXPECT_EQ(dctl::text_escape(std::string_view("\x00\x1b", 2)), "\\x00\\x1b");
    EXPECT_EQ(dctl::text_escape("caf\xc3\xa9"), "caf\xc3\xa9");
}

dctl::Report sample_report() {
    dctl::Report r;
    dctl::Block &f = r.fields("about");
    f.fields.push_back({"name", dctl::Value::str("x")});
    f.fields.push_back({"missing", dctl::Value::null()});
    f.fields.push_back({"on", dctl::Value::boolean(true)});
    f.fields.push_back({"mask", dctl::Value::hex(0x5)});
    f.fields.push_back({"flags", dctl::Value::words({"a", "b"})});
    f.fields.push_back({"lines", dctl::Value::lines({"l1", "l2"})});
    dctl::Block &t = r.table("rows", {"index", "tag_name"});
    t.rows.push_back({dctl::Value::integer(1), dctl::Value::str("caf\xc3\xa9")});
    t.rows.push_back({dctl::Value::integer(22), dctl::Value::words({})});
    return r;
}

TEST(Report, TextFormAlignsFieldsAndColumns) {
    EXPECT_EQ(dctl::render_text(sample_report()),
              "name:    x\n"
              "missing: -\n"
              "on:      yes\n"
              "mask:    0x0000000000000005\n"
              "flags:   a b\n"
              "lines:   l1\n"
              "         l2\n"
              "\n"
              "rows:\n"
              "INDEX  TAG-NAME\n"
              "1      caf\xc3\xa9\n"
              "22     -\n");
}

TEST(Report, JsonFormHoldsTheSameValues) {
    EXPECT_EQ(dctl::render_json(sample_report()),
              "{\n"
              "  \"schema_version\": 1,\n"
              "  \"about\": {\n"
              "    \"name\": \"x\",\n"
              "    \"missing\": null,\n"
              "    \"on\": true,\n"
              "    \"mask\": \"0x0000000000000005\",\n"
              "    \"flags\": [\n      \"a\",\n      \"b\"\n    ],\n"
              "    \"lines\": [\n      \"l1\",\n      \"l2\"\n    ]\n"
              "  },\n"
              "  \"rows\": [\n"
              "    {\n      \"index\": 1,\n      \"tag_name\": \"caf\xc3\xa9\"\n    },\n"
              "    {\n      \"index\": 22,\n      \"tag_name\": []\n    }\n"
              "  ]\n"
              "}\n");
}

}  // namespace
