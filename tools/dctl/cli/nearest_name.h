// "Did you mean": the known name closest to a misspelt one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dctl {

// Edits (insert, delete, replace, swap of neighbours) that turn a into b.
size_t edit_distance(std::string_view a, std::string_view b);

// The candidate nearest to word, when it is near enough to be a slip of the
// keyboard (at most 2 edits, and fewer than half the word); empty otherwise.
std::string nearest_name(std::string_view word, const std::vector<std::string_view> &candidates);

// " (did you mean 'NAME'?)" for the nearest candidate, or empty.
std::string did_you_mean(std::string_view word, const std::vector<std::string> &candidates);

}  // namespace dctl
