/*
 * Gives the rules their shared helpers: text and tag lookups over the library's field maps, and
 * the bookkeeping for elements read into an entry from the wrong depth. For the latter, holder_of
 * finds the misplaced outer element, note_effect gathers under its place what was set from inside
 * it, and take_holder hands that over once.
 */
#include "checker/element_values.h"

#include <algorithm>

#include "cli/nearest_name.h"

namespace dctl {

namespace {

// White space as the reader cuts it: the C locale's space class below 0x80.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string visibility_word(int32_t value) {
    switch (value) {
        case 1:
            return "yes";
        case 0:
            return "hidden";
        case 2:
            return "exclude";
        default:
            return std::to_string(value);
    }
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::vector<std::string_view> map_tags(const field_map_t *map) {
    std::vector<std::string_view> tags;
    // The map ends at a row with a null tag. A tag may have several rows, and only its first
    // counts. The views point into the map's own strings.
    for (const field_map_t *row = map; row->tag; ++row)
        if (std::ranges::find(tags, std::string_view(row->tag)) == tags.end())
            tags.emplace_back(row->tag);
    return tags;
}

std::vector<std::string_view> entry_tags(const field_map_t *map, std::string_view entry,
                                         std::string_view table) {
    std::vector<std::string_view> tags;
    for (std::string_view t : map_tags(map))
        if (t != entry && t != table &&
            std::ranges::find(file_default_tags(), t) == file_default_tags().end())
            tags.push_back(t);
    return tags;
}

const std::vector<std::string_view> &file_default_tags() {
    // Built once, on the first call. entry_tags calls this function twice for one search, which
    // works because both calls return the same vector, so the iterators match.
    static const std::vector<std::string_view> tags = [] {
        std::vector<std::string_view> v;
        for (const field_map_t *row = daemon_field_map; row->tag; ++row)
            if (row->handler == parse_gstring) v.emplace_back(row->tag);
        return v;
    }();
    return tags;
}

std::string suggestion(std::string_view word, const std::vector<std::string_view> &candidates) {
    std::string near = nearest_name(word, candidates);
    return near.empty() ? "" : " (did you mean " + quoted(near) + "?)";
}

}  // namespace dctl

namespace dctl {

field_handler_t closing_handler(const field_map_t *map, std::string_view tag) {
    // Rows without the close bit are passed over, so a tag that is mapped only for its opening
    // gives null.
    for (const field_map_t *row = map; row->tag; ++row)
        if ((row->mask & ELP_MASK_CLOSE) && tag == row->tag) return row->handler;
    return nullptr;
}

std::optional<size_t> holder_of(const std::vector<Element> &stack, size_t entry,
                                std::string_view group, bool member) {
    if (stack.size() <= entry + 1) return std::nullopt;
    // With entry 1 and the stack table, entry, x, below is 1 and the result is 2, x itself. With
    // table, entry, group, x it is 3, the element inside the group. A non-member directly in the
    // group gives 2, the group.
    size_t below = stack.size() - (entry + 1);
    bool in_group = !group.empty() && stack[entry + 1].tag == group;
    if (below == 1 && in_group && member) return std::nullopt;
    return in_group && stack.size() > entry + 2 ? entry + 2 : entry + 1;
}

bool inside_entry(const std::vector<Element> &stack, std::string_view entry) {
    // The elements of a section lie on top of the stack: no need to walk the rest.
    for (auto s = stack.rbegin(); s != stack.rend() && (s->in_daemons || s->in_require); ++s)
        if (s->tag == entry) return true;
    return false;
}

bool at_holder_level(const std::vector<Element> &stack, size_t entry, std::string_view group) {
    return stack.size() == entry + 1 ||
           (!group.empty() && stack.size() == entry + 2 && stack.back().tag == group);
}

void note_effect(std::vector<Holder> &holders, const Element &holder, std::string effect) {
    auto same = [&](const Holder &h) {
        // The file is not compared, so one list must cover a single file.
        return h.place.line == holder.place.line && h.place.column == holder.place.column;
    };
    auto it = std::ranges::find_if(holders, same);
    if (it == holders.end()) {
        holders.push_back({holder.place, {}});
        // The push may reallocate the vector, so the iterator is taken again.
        it = holders.end() - 1;
    }
    it->effects.push_back(std::move(effect));
}

std::optional<Holder> take_holder(std::vector<Holder> &holders, const Place &place) {
    for (auto it = holders.begin(); it != holders.end(); ++it) {
        if (it->place.line != place.line || it->place.column != place.column) continue;
        // Moved out before the erase, which destroys the element and invalidates the iterator; the
        // loop must not go on after it.
        Holder h = std::move(*it);
        holders.erase(it);
        return h;
    }
    return std::nullopt;
}

std::string joined(const std::vector<std::string> &parts) {
    std::string out;
    for (const std::string &p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

}  // namespace dctl
