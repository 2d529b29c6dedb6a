#include "lsp/positions.h"

#include <algorithm>
#include <cctype>

#include "writers/utf8.h"

namespace dctl {

namespace {

using json = nlohmann::json;

// The line of text that starts at line (1-based), without its line end.
std::string_view line_of(std::string_view text, uint32_t line) {
    size_t start = 0;
    for (uint32_t n = 1; n < line; ++n) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return {};
        start = nl + 1;
    }
    size_t nl = text.find('\n', start);
    return text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
}

// Bytes of the character at s[i] as the editor counts it: a byte of no
// character stands for one (the editor shows it as U+FFFD).
size_t character_bytes(std::string_view s, size_t i) {
    return std::max<size_t>(utf8_length(s, i), 1);
}

// UTF-16 units of a character of so many bytes: one, or a pair beyond U+FFFF.
uint32_t utf16_units(size_t bytes) { return bytes == 4 ? 2 : 1; }

// UTF-16 units of the first bytes of line.
uint32_t utf16_column(std::string_view line, size_t bytes) {
    bytes = std::min(bytes, line.size());
    uint32_t units = 0;
    for (size_t i = 0; i < bytes;) {
        size_t n = character_bytes(line, i);
        units += utf16_units(n);
        i += n;
    }
    return units;
}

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
    std::string_view row = text.substr(0, end);
    size_t i = start;
    for (uint64_t units = 0; i < end && units < character;) {
        size_t n = character_bytes(row, i);
        units += utf16_units(n);
        i += n;
    }
    return i;
}

size_t cursor_offset(std::string_view text, const json &params) {
    const json &p = params.at("position");
    return offset_at(text, p.at("line").get<uint64_t>(), p.at("character").get<uint64_t>());
}

json place_range(std::string_view text, const Place &p) {
    if (p.line == 0) return {{"start", position(0, 0)}, {"end", position(0, 0)}};
    std::string_view line = line_of(text, p.line);
    size_t start = std::min<size_t>(p.column ? p.column - 1 : 0, line.size());
    size_t end = start;
    if (end < line.size() && line[end] == '<') {
        size_t gt = line.find('>', end);
        end = gt == std::string_view::npos ? line.size() : gt + 1;
    } else {
        while (end < line.size() && line[end] != '<' &&
               !std::isspace(static_cast<unsigned char>(line[end])))
            ++end;
    }
    return {{"start", position(p.line - 1, utf16_column(line, start))},
            {"end", position(p.line - 1, utf16_column(line, end))}};
}

std::pair<size_t, size_t> word_at(std::string_view text, size_t offset) {
    auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    };
    size_t b = std::min(offset, text.size()), e = b;
    while (b > 0 && word(text[b - 1])) --b;
    while (e < text.size() && word(text[e])) ++e;
    return {b, e};
}

}  // namespace dctl
