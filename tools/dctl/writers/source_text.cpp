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

}  // namespace dctl
