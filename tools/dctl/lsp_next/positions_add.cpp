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
