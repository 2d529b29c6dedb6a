// What the rules of dctl check share: a value with its place, the reader's
// trimming, the tags of a field map, "did you mean".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check_reader.h"
#include "diagnostics.h"
#include "vorex/daemon_control.h"

namespace dctl {

struct Named {
    std::string value;
    Place place;
};

// The text as the value parsers store it: white space cut at both ends.
std::string trimmed(std::string_view s);

// The distinct tags of a field map, in row order.
std::vector<std::string_view> map_tags(const field_map_t *map);

// " (did you mean "x"?)" for the nearest candidate, or nothing.
std::string suggestion(std::string_view word, const std::vector<std::string_view> &candidates);

// An element that no row of the map names, where it is worth a report: only the
// outermost one counts, what lies inside it is the same mistake (known elements
// inside it still fill the entry).
bool unknown_element(const std::vector<std::string_view> &tags, const Element &e,
                     const std::vector<Element> &stack);

}  // namespace dctl
