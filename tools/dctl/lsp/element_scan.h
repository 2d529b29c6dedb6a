// Where the cursor stands among the elements of the text before it, for the
// requests that answer by the element being written (completion, hover).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dctl {

struct Scan {
    enum Where { kText, kTagName, kAttributes, kMarkup } where = kText;
    std::vector<std::string> stack;  // open elements, outermost first
    std::string tag;                 // the tag being written (kTagName, kAttributes)
    bool closing = false;
};

// The text up to the byte offset end, read as far as markup goes: no
// well-formedness asked, since the editor's text is half written.
Scan scan(std::string_view text, size_t end);

bool open_in(const Scan &s, std::string_view tag);

}  // namespace dctl
