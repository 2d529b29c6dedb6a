// Tags the editor's text has begun and not finished ("<prod", "<restart
// mode="hid"), found so that the analysis can read the text around them as
// if they were not there yet: a half-typed tag costs only what it covers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dctl {

struct Span {
    size_t begin = 0, end = 0;  // bytes [begin, end)
};

// From each "<" whose tag meets another "<" (or the end) before its ">", or
// whose quotes stay open up to its ">", to the next "<". Comments, CDATA
// sections and processing instructions are passed over whole.
std::vector<Span> unfinished_tags(std::string_view text);

// The text with the spans blanked, their line ends kept: every other byte
// stays at its line and column.
std::string blanked(std::string_view text, const std::vector<Span> &spans);

}  // namespace dctl
