/*
 * Turns places, severities and names into the text that messages are built from, and counts and
 * orders the collected problems. Names go through one helper that cuts and escapes them, so quoted
 * text and element names come out alike.
 */
#include "checker/diagnostics.h"

#include <algorithm>

#include "writers/text_table.h"

namespace dctl {

std::string display_path(std::string_view path) {
    std::string out;
    // A slash is skipped only when the last character kept is one too, so "a//b///c" gives "a/b/c"
    // and a leading slash stays.
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    return out;
}

std::string place_text(const Place &p) {
    if (p.line == 0) return display_path(p.file);
    return display_path(p.file) + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
}

std::string_view severity_word(Severity s) {
    switch (s) {
        case Severity::kError:
            return "error";
        case Severity::kWarning:
            return "warning";
        case Severity::kNote:
            break;
    }
    return "note";
}

size_t Diagnostics::count(Severity s) const {
    return size_t(
        std::ranges::count_if(list_, [s](const Diagnostic &d) { return d.severity == s; }));
}

void Diagnostics::sort_from(size_t first) {
    // Files are not compared, so the range must hold one file's problems. The stable sort keeps
    // those at the same place in the order reported. References from error() or warning() may show
    // another problem afterwards.
    std::stable_sort(list_.begin() + std::ptrdiff_t(first), list_.end(),
                     [](const Diagnostic &a, const Diagnostic &b) {
                         return a.place.line != b.place.line ? a.place.line < b.place.line
                                                             : a.place.column < b.place.column;
                     });
}

namespace {
constexpr size_t kLongest = 80;
std::string shown(std::string_view name) {
    // Cuts before escaping, so the limit counts bytes of the name and no escape sequence is split.
    return text_escape(name.substr(0, kLongest)) + (name.size() > kLongest ? "..." : "");
}
}  // namespace

std::string quoted(std::string_view name) { return "\"" + shown(name) + "\""; }

std::string tag_text(std::string_view tag, std::string_view slash) {
    return "<" + std::string(slash) + shown(tag) + ">";
}

}  // namespace dctl
