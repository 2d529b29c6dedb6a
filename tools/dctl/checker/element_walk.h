// The element walk of dctl check: one definition file through the XML input
// facility, with the place of every element, reporting where the file stops
// being readable the way the library reads it.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
    // The text directly inside the innermost open element was read (its text
    // in the stack is set already); for a sink that keeps the walk.
    virtual void element_text(const Element &) {}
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

// One file's walk, kept to be played again into other sinks: the same calls
// with the same stacks and the walk's problems in the same order among them,
// without reading or parsing the file again.
class WalkRecording {
  public:
    const std::string &name() const { return name_; }
    off_t size() const { return size_; }  // of the text or file walked
    WalkResult replay(ElementSink &sink, Diagnostics &diags) const;

  private:
    friend class WalkRecorder;
    friend WalkRecording record_walk(const std::string &, std::string_view, bool);
    enum class Step : uint8_t { kOpen, kClose, kText, kProblem };
    struct Event {
        Step step;
        uint32_t index;  // into elements_, texts_ or problems_
    };
    std::string name_;
    off_t size_ = 0;
    std::vector<Event> events_;
    std::vector<Element> elements_;
    std::vector<std::string> texts_;
    std::vector<Diagnostic> problems_;
    WalkResult result_;
};

// from_file: the file at name is walked, text unused; else text, under name.
WalkRecording record_walk(const std::string &name, std::string_view text, bool from_file);

}  // namespace dctl
