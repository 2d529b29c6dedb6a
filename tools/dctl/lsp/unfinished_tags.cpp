#include "lsp/unfinished_tags.h"

namespace dctl {

namespace {

// Markup that holds "<" and ">" of its own, with its end.
struct Passed {
    std::string_view open, close;
};
constexpr Passed kPassed[] = {
    {"<!--", "-->"},
    {"<![CDATA[", "]]>"},
    {"<?", "?>"},
};

}  // namespace

std::vector<Span> unfinished_tags(std::string_view text) {
    std::vector<Span> out;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        std::string_view rest = text.substr(i);
        bool passed = false;
        for (const Passed &p : kPassed) {
            if (!rest.starts_with(p.open)) continue;
            size_t end = text.find(p.close, i + p.open.size());
            // Unterminated: the reader's own error, not a tag being written.
            i = end == std::string_view::npos ? text.size() : end + p.close.size();
            passed = true;
            break;
        }
        if (passed) continue;
        size_t next = text.find('<', i + 1);
        size_t gt = text.find('>', i + 1);
        bool open_quote = false;
        if (gt != std::string_view::npos && gt < next) {
            // A ">" inside quotes does not end the tag.
            char quote = 0;
            size_t j = i + 1;
            for (; j < text.size() && j < next; ++j) {
                char c = text[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            open_quote = quote != 0 || j == next || j == text.size();
            if (!open_quote) {
                i = j + 1;
                continue;
            }
        }
        size_t end = next == std::string_view::npos ? text.size() : next;
        out.push_back({i, end});
        i = end;
    }
    return out;
}

std::string blanked(std::string_view text, const std::vector<Span> &spans) {
    std::string out(text);
    for (const Span &s : spans)
        for (size_t i = s.begin; i < s.end && i < out.size(); ++i)
            if (out[i] != '\n' && out[i] != '\r') out[i] = ' ';
    return out;
}

}  // namespace dctl
