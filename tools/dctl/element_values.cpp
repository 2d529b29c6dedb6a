#include "element_values.h"

#include <algorithm>

#include "nearest_name.h"

namespace dctl {

namespace {

// White space as the reader cuts it: the C locale's space class below 0x80.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::vector<std::string_view> map_tags(const field_map_t *map) {
    std::vector<std::string_view> tags;
    for (const field_map_t *row = map; row->tag; ++row)
        if (std::ranges::find(tags, std::string_view(row->tag)) == tags.end())
            tags.emplace_back(row->tag);
    return tags;
}

std::string suggestion(std::string_view word, const std::vector<std::string_view> &candidates) {
    std::string near = nearest_name(word, candidates);
    return near.empty() ? "" : " (did you mean " + quoted(near) + "?)";
}

bool unknown_element(const std::vector<std::string_view> &tags, const Element &e,
                     const std::vector<Element> &stack) {
    auto known = [&](const std::string &tag) { return std::ranges::find(tags, tag) != tags.end(); };
    return !known(e.tag) && (stack.empty() || known(stack.back().tag));
}

}  // namespace dctl
