// The element walk of dctl check: one definition file through the XML input
// facility, with the place of every element, reporting where the file stops
// being readable the way the library reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/diagnostics.h"

namespace dctl {

// The two sections that the loaders read: the first of each in a file.
enum class Section { kDaemons, kRequire };

struct Element {
    std::string tag;
    Place place;                       // of its opening (or empty-element) tag
    std::optional<std::string> text;   // the last text directly inside it, as the reader keeps it
    std::optional<std::string> attrs;  // the raw attribute text of the opening tag
    bool empty_tag = false;            // written as <tag/>
    bool in_daemons = false;           // inside the first daemon-table
    bool in_require = false;           // inside the first require-table
};

class ElementSink {
  public:
    virtual ~ElementSink() = default;
    // stack: the open elements around it, outermost first (the element itself excluded).
    virtual void element_open(const Element &e, const std::vector<Element> &stack) = 0;
    virtual void element_close(const Element &e, const std::vector<Element> &stack) = 0;
};

// What the walk found of the two sections.
struct WalkResult {
    bool opened = false;
    bool daemons_found = false;
    bool require_found = false;
};

WalkResult walk_definition_file(const std::string &path, ElementSink &sink, Diagnostics &diags);
// The same for text that is not in a file; name stands for it in the places.
WalkResult walk_definition_text(const std::string &name, std::string_view text, ElementSink &sink,
                                Diagnostics &diags);

}  // namespace dctl
