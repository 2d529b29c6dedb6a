/*
 * Converts between byte offsets in a text, the checker's places and the editor's positions. Editor
 * positions come in through offset_at; places go out as JSON ranges, either from the span of their
 * line or by way of a byte offset and offsets_range. The functions keep no state, so a result
 * holds just for the text passed in.
 */
#include "lsp/positions.h"

#include <algorithm>
#include <cctype>

#include "writers/source_text.h"
#include "writers/utf8.h"

namespace dctl {

namespace {

using json = nlohmann::json;

// Bytes of the character at s[i] as the editor counts it: a byte of no
// character stands for one (the editor shows it as U+FFFD).
size_t character_bytes(std::string_view s, size_t i) {
    // A length of 0 would keep the loop in offset_at on the same byte.
    return std::max<size_t>(utf8_length(s, i), 1);
}

// UTF-16 units of a character of so many bytes: one, or a pair beyond U+FFFF.
uint32_t utf16_units(size_t bytes) { return bytes == 4 ? 2 : 1; }

json position(uint32_t line, uint32_t character) {
    return {{"line", line}, {"character", character}};
}

}  // namespace

size_t offset_at(std::string_view text, uint64_t line, uint64_t character) {
    size_t start = 0;
    for (uint64_t n = 0; n < line; ++n) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return text.size();
        start = nl + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // The row starts at byte 0 of the text so that i stays an offset in it; the cut end keeps a
    // truncated character from being read on into the next line.
    std::string_view row = text.substr(0, end);
    size_t i = start;
    // A position inside a surrogate pair moves past the whole character: for character 1 on a row
    // that opens with a 4-byte one, units goes from 0 to 2 and i moves by 4.
    for (uint64_t units = 0; i < end && units < character;) {
        size_t n = character_bytes(row, i);
        units += utf16_units(n);
        i += n;
    }
    return i;
}

size_t cursor_offset(std::string_view text, const json &params) {
    // at() throws on a missing member, which the server answers as bad parameters.
    const json &p = params.at("position");
    return offset_at(text, p.at("line").get<uint64_t>(), p.at("character").get<uint64_t>());
}

json place_range(std::string_view text, const Place &p) {
    if (p.line == 0) return {{"start", position(0, 0)}, {"end", position(0, 0)}};
    std::string_view line = line_of(text, p.line);
    auto [start, end] = place_span(line, p.column);
    return {{"start", position(p.line - 1, utf16_column(line, start))},
            {"end", position(p.line - 1, utf16_column(line, end))}};
}

std::pair<size_t, size_t> word_at(std::string_view text, size_t offset) {
    auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    };
    // Looks both ways, so an offset just after a word still finds it; with no word byte on either
    // side b equals e.
    size_t b = std::min(offset, text.size()), e = b;
    while (b > 0 && word(text[b - 1])) --b;
    while (e < text.size() && word(text[e])) ++e;
    return {b, e};
}

size_t place_offset(std::string_view text, const Place &p) {
    if (p.line == 0) return 0;
    size_t start = 0;
    for (uint32_t n = 1; n < p.line; ++n) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return text.size();
        start = nl + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Column 5 adds 4 bytes, column 0 counts as the line's start, and a column past the end stops
    // at the line break.
    return std::min(start + (p.column ? p.column - 1 : 0), end);
}

json offsets_range(std::string_view text, size_t begin, size_t end) {
    auto at = [&](size_t offset) {
        offset = std::min(offset, text.size());
        size_t line_start = text.rfind('\n', offset == 0 ? std::string_view::npos : offset - 1);
        line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
        uint32_t line = uint32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(line_start), '\n'));
        return position(line, utf16_column(text.substr(line_start), offset - line_start));
    };
    return {{"start", at(begin)}, {"end", at(end)}};
}

size_t value_offset(std::string_view text, const Place &p, std::string_view value) {
    size_t tag = place_offset(text, p);
    size_t gt = text.find('>', tag);
    if (gt == std::string_view::npos) return std::string_view::npos;
    // In "<name>foo</name>" with the tag at 0, gt is 5, at is 6 and next is 9, so 6 is returned. A
    // match beyond next belongs to other markup and is turned down.
    size_t at = text.find(value, gt + 1);
    size_t next = text.find('<', gt + 1);
    if (at == std::string_view::npos || (next != std::string_view::npos && at > next)) return std::string_view::npos;
    return at;
}

json value_range(std::string_view text, const Place &p, std::string_view value) {
    size_t at = value_offset(text, p, value);
    if (at == std::string_view::npos) return place_range(text, p);
    return offsets_range(text, at, at + value.size());
}

}  // namespace dctl
