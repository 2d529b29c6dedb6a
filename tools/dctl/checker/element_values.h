// What the rules of dctl check share: a value with its place, the reader's
// trimming, the tags of a field map, "did you mean", and where an element
// inside an entry stands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/diagnostics.h"
#include "checker/element_walk.h"
#include "vorex/daemon_control.h"

namespace dctl {

struct Named {
    std::string value;
    Place place;
};

// A visibility value as the elements write it: "yes" (1), "hidden" (0),
// "exclude" (2), else the number.
std::string visibility_word(int32_t value);

// The text as the value parsers store it: white space cut at both ends.
std::string trimmed(std::string_view s);

// The distinct tags of a field map, in row order.
std::vector<std::string_view> map_tags(const field_map_t *map);

// The elements an entry holds, in row order: the map's tags but the entry's
// own, the table's and the per-file defaults.
std::vector<std::string_view> entry_tags(const field_map_t *map, std::string_view entry,
                                         std::string_view table);

// The per-file defaults of the daemon table (the rows that set a global), in row order.
const std::vector<std::string_view> &file_default_tags();

// The handler of the map's row for the close of tag; null when none.
field_handler_t closing_handler(const field_map_t *map, std::string_view tag);

// " (did you mean "x"?)" for the nearest candidate, or nothing.
std::string suggestion(std::string_view word, const std::vector<std::string_view> &candidates);

// The reader hands every element to the nearest open entry below it, however
// deep: an element that is no child of the entry (nor, when member, a child
// of a group element directly in it) is read from inside the element that this
// gives, an index into stack. entry is the entry's own index in stack.
std::optional<size_t> holder_of(const std::vector<Element> &stack, size_t entry,
                                std::string_view group, bool member);

// Whether an entry of this tag, of either section, is open around an element:
// what the element holds is that entry's mistake.
bool inside_entry(const std::vector<Element> &stack, std::string_view entry);

// Whether an element closing with this stack stands where holder_of points.
bool at_holder_level(const std::vector<Element> &stack, size_t entry, std::string_view group);

// What the elements inside a holder set in the entry, for its message.
struct Holder {
    Place place;
    std::vector<std::string> effects;  // "<name> \"x\"", one per element that sets something
};

void note_effect(std::vector<Holder> &holders, const Element &holder, std::string effect);
// Takes the holder at place out of the list; nullopt when nothing was read from it.
std::optional<Holder> take_holder(std::vector<Holder> &holders, const Place &place);
std::string joined(const std::vector<std::string> &parts);

}  // namespace dctl
