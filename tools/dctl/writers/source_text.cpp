#include "writers/source_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "writers/utf8.h"

namespace dctl {

std::string_view line_of(std::string_view text, uint32_t line) {
    size_t start = 0;
    for (uint32_t n = 1; n < line; ++n) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return {};
        start = nl + 1;
    }
    size_t nl = text.find('\n', start);
    std::string_view out =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
    return out;
}

uint32_t utf16_column(std::string_view line, size_t bytes) {
    bytes = std::min(bytes, line.size());
    uint32_t units = 0;
    for (size_t i = 0; i < bytes;) {
        size_t n = utf8_length(line, i);
        if (n == 0) n = 1;
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

std::pair<size_t, size_t> place_span(std::string_view line, uint32_t column) {
    size_t start = std::min<size_t>(column ? column - 1 : 0, line.size());
    size_t end = start;
    if (end < line.size() && line[end] == '<') {
        size_t gt = line.find('>', end);
        end = gt == std::string_view::npos ? line.size() : gt + 1;
    } else {
        while (end < line.size() && line[end] != '<' &&
               !std::isspace(static_cast<unsigned char>(line[end])))
            ++end;
    }
    return {start, end};
}

std::optional<std::string> file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(s).str();
}

namespace {

// The byte of text at a line and column (1-based, in bytes); npos past the text.
size_t offset_of(std::string_view text, uint32_t line, uint32_t column) {
    std::string_view l = line_of(text, line);
    if (l.data() == nullptr) return std::string_view::npos;
    size_t start = size_t(l.data() - text.data());
    return column == 0 ? start : start + std::min<size_t>(column - 1, l.size());
}

bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The first whole word w in text[from, to).
size_t find_word(std::string_view text, std::string_view w, size_t from, size_t to) {
    for (size_t at = text.find(w, from); at != std::string_view::npos && at + w.size() <= to;
         at = text.find(w, at + 1)) {
        bool starts = at == 0 || !word_char(text[at - 1]);
        bool ends = at + w.size() >= text.size() || !word_char(text[at + w.size()]);
        if (starts && ends) return at;
    }
    return std::string_view::npos;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> fix_ranges(std::string_view text, const Place &at,
                                                  const Fix &fix) {
    const std::string_view w = fix.written;
    const size_t tag = offset_of(text, at.line, at.column);
    if (w.empty() || tag == std::string_view::npos || tag >= text.size() || text[tag] != '<')
        return {};
    const size_t tag_end = text.find('>', tag);
    if (tag_end == std::string_view::npos) return {};
    switch (fix.where) {
        case Fix::Where::kAttribute: {
            size_t word = find_word(text, w, tag + 1, tag_end);
            if (word == std::string_view::npos) return {};
            // A word taken out takes the blank before it along.
            size_t begin = word;
            if (fix.meant.empty())
                while (begin > tag + 1 && (text[begin - 1] == ' ' || text[begin - 1] == '\t')) --begin;
            return {{begin, word + w.size()}};
        }
        case Fix::Where::kText: {
            size_t to = text.find('<', tag_end);
            size_t word =
                find_word(text, w, tag_end + 1, to == std::string_view::npos ? text.size() : to);
            if (word == std::string_view::npos) return {};
            return {{word, word + w.size()}};
        }
        case Fix::Where::kTagName:
            break;
    }
    const size_t name_end = tag + 1 + w.size();
    if (text.compare(tag + 1, w.size(), w) != 0 || name_end >= text.size() ||
        word_char(text[name_end]))
        return {};
    std::vector<std::pair<size_t, size_t>> out{{tag + 1, name_end}};
    if (text[tag_end - 1] == '/') return out;
    // The closing tag that matches, past any element of the same name inside.
    int depth = 1;
    for (size_t i = text.find('<', tag_end); i != std::string_view::npos;
         i = text.find('<', i + 1)) {
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        const size_t name = i + (closing ? 2 : 1);
        if (text.compare(name, w.size(), w) != 0 ||
            (name + w.size() < text.size() && word_char(text[name + w.size()])))
            continue;
        if (!closing) {
            size_t gt = text.find('>', i);
            if (gt != std::string_view::npos && text[gt - 1] != '/') ++depth;
        } else if (--depth == 0) {
            out.emplace_back(name, name + w.size());
            return out;
        }
    }
    return {};
}

std::string fix_title(const Fix &fix) {
    if (fix.meant.empty()) return "Take out \"" + fix.written + "\"";
    return "Write \"" + fix.meant + "\" for \"" + fix.written + "\"";
}

}  // namespace dctl
