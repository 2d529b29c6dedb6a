/*
 * Turns the XML events of one definition into nested calls on an ElementSink, with faults going to
 * Diagnostics. Opening tags push onto a stack of open elements, closing tags pop it, and text
 * lands on the innermost one. Two root states follow the first daemon-table and the first
 * require-table: a fault inside an active section ends the walk, while outside one the walk may go
 * on. A recording sink can store the opens, closes, texts and problems as one event list, which
 * replay turns back into the same calls.
 */
#include "checker/element_walk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "vorex/platform/xml.h"

namespace dctl {

namespace {

// The library keeps 17 open elements below a section's root element.
constexpr size_t kLevelsBelowRoot = 17;
// Outside the sections nothing limits nesting; this keeps hostile files bounded.
constexpr size_t kLevelsOutside = 4096;

// The index here is also the index into roots_, and 0 goes with in_daemons, 1 with in_require, so
// the order must not change.
constexpr std::string_view kRootTag[] = {"daemon-table", "require-table"};

struct FbufCloser {
    void operator()(fbuf_t *fb) const { fbuf_close(fb); }
};

class Walk {
  public:
    Walk(const std::string &path, ElementSink &sink, Diagnostics &diags)
        : path_(path), sink_(sink), diags_(diags) {}

    // fb: the handle to read, null when it could not be opened.
    WalkResult run(fbuf_t *handle) {
        std::unique_ptr<fbuf_t, FbufCloser> fb(handle);
        if (!fb) {
            diags_
                .error(Kind::kUnreadableFile, {path_, 0, 0},
                       std::string("cannot read the file: ") +
                           (errno ? std::strerror(errno) : "no input") +
                           "; the library reads nothing of it")
                .damage = Damage::kUnreadable;
            return result_;
        }
        result_.opened = true;
        fb_ = fb.get();
        // Must come before the first event, since the places of elements are read back through
        // here().
        xml_input_track_positions(fb_);
        while (step()) {
        }
        return result_;
    }

  private:
    // A section goes from unfound to active to done, and never back. With one element open around
    // it, the root gets depth 2 and stands at stack index 1.
    struct RootState {
        bool found = false;
        bool done = false;
        size_t depth = 0;  // stack size when the root opened (the root at depth - 1)
    };

    Place here() const {
        uint32_t line = 0, column = 0;
        xml_input_position(fb_, &line, &column);
        return {path_, line, column};
    }

    bool active(int s) const { return roots_[s].found && !roots_[s].done; }

    // Reading stops at the first fault inside a section, as the library's does.
    bool inside_section() const { return active(0) || active(1); }

    // A fault inside a section ends the library's read of the file.
    void stop(Kind kind, const Place &at, std::string message) {
        // Only chooses how the fault is recorded; ending the walk is up to the caller.
        if (inside_section())
            diags_.cut(kind, at, std::move(message));
        else
            diags_.error(kind, at, std::move(message));
    }

    std::string section_note() const {
        return inside_section() ? "; the library stops reading the file here" : "";
    }

    bool step() {
        int32_t event = 0, control = 0;
        char *name = nullptr, *attrs = nullptr;
        // No match means either a clean end of input or a parse error, and finish tells them apart
        // by the error code. Returning false is what ends the loop in run.
        if (!xml_input_match2(fb_, 0, &event, &name, &attrs, &control, nullptr)) {
            finish(xml_input_error(fb_));
            return false;
        }
        switch (event) {
            case XML_EV_OPEN:
                return open(name, attrs, false);
            case XML_EV_EMPTY:
                return open(name, attrs, true);
            case XML_EV_CLOSE:
                return close(name);
            case XML_EV_TEXT:
                if (!stack_.empty()) {
                    // Replaces earlier text, so of two runs of text in one element the later is
                    // kept. A null pointer becomes an empty string, which still counts as having
                    // text.
                    stack_.back().text = name ? std::string(name) : std::string();
                    sink_.element_text(stack_.back());
                }
                return true;
            default:
                return true;
        }
    }

    bool open(const char *name, const char *attrs, bool empty) {
        Place at = here();
        if (!name) {
            stop(Kind::kMalformedXml, at, "a tag without a name" + section_note());
            return !inside_section();
        }
        for (int s = 0; s < 2; ++s) {
            // The difference is the number of open elements below the root. With the root at depth
            // 1 and 17 open below it, 18 - 1 reaches the limit and the next element is refused,
            // empty or not. It cannot wrap, because an active root is still on the stack.
            if (active(s) && stack_.size() - roots_[s].depth >= kLevelsBelowRoot) {
                diags_.cut(Kind::kTooDeep, at,
                           "nesting too deep: " + tag_text(name) + " is more than " +
                               std::to_string(kLevelsBelowRoot) + " levels below <" +
                               std::string(kRootTag[s]) +
                               ">; the library stops reading the file here");
                return false;
            }
        }
        if (stack_.size() >= kLevelsOutside) {
            diags_.error(
                Kind::kTooDeep, at,
                "nesting too deep: more than " + std::to_string(kLevelsOutside) + " levels");
            return false;
        }
        Element e;
        e.tag = name;
        e.place = at;
        e.empty_tag = empty;
        if (attrs) e.attrs = std::string(attrs);
        for (int s = 0; s < 2; ++s) {
            // An empty root tag opens no section, so a later table with an end tag can still be
            // the first.
            if (e.tag != kRootTag[s] || empty) continue;
            if (!roots_[s].found) {
                roots_[s].found = true;
                roots_[s].depth = stack_.size() + 1;
                (s == 0 ? result_.daemons_found : result_.require_found) = true;
            } else if (roots_[s].done) {
                diags_.warning(Kind::kUnreadSection, at,
                               "a second <" + e.tag + "> in the file is not read");
            }
        }
        if (empty && (e.tag == kRootTag[0] || e.tag == kRootTag[1]) &&
            !active(e.tag == kRootTag[0] ? 0 : 1))
            diags_.warning(Kind::kEmptyTableElement, at,
                           "<" + e.tag +
                               "/> is written as an empty element; the library looks for an "
                               "opening tag and reads nothing of it");
        // The root was made active just above, so its depth excludes it: on an empty stack, 0 + 1
        // equals its depth of 1. An inner table of the same tag sits deeper and counts as inside.
        // The flags are fixed here and travel with the element to its close.
        e.in_daemons = active(0) && !(e.tag == kRootTag[0] && stack_.size() + 1 == roots_[0].depth);
        e.in_require = active(1) && !(e.tag == kRootTag[1] && stack_.size() + 1 == roots_[1].depth);
        sink_.element_open(e, stack_);
        if (empty) {
            sink_.element_close(e, stack_);
            // Runs after the sink saw the close, so the empty table still counts as inside and
            // only what follows it does not.
            end_daemon_table_early(e);
            return true;
        }
        stack_.push_back(std::move(e));
        return true;
    }

    bool close(const char *name) {
        Place at = here();
        if (stack_.empty()) {
            diags_.error(
                Kind::kMismatchedClose, at,
                "closing tag " + tag_text(name ? name : "", "/") + " without an open element");
            return true;
        }
        if (name && stack_.back().tag != name) {
            const Element &open = stack_.back();
            stop(Kind::kMismatchedClose, at,
                 "closing tag " + tag_text(name, "/") + " does not match " + tag_text(open.tag) +
                     " opened at " + std::to_string(open.place.line) + ":" +
                     std::to_string(open.place.column) + section_note());
            if (inside_section()) return false;
            // Outside the sections nobody reads the file; recover at the element it closes.
            for (size_t i = stack_.size(); i-- > 0;) {
                // Searched from the innermost outwards: with a, b and c open, a closing a pops c,
                // b and a, each passed to the sink. A name that is not open leaves the stack as it
                // is.
                if (stack_[i].tag == name) {
                    while (stack_.size() > i) pop();
                    break;
                }
            }
            return true;
        }
        pop();
        return true;
    }

    // The daemon loader ends its read at an empty <daemon-table/> inside the
    // one it entered: the reader heeds the close row's answer for an empty
    // element, not for a closing tag, so an inner table with an end tag is read
    // as part of the outer one.
    void end_daemon_table_early(const Element &e) {
        if (!e.in_daemons || e.tag != kRootTag[0]) return;
        diags_.cut(Kind::kUnreadSection, e.place,
                   "<daemon-table> inside <daemon-table>: the library stops reading "
                   "the daemon table at its end, and nothing after it is loaded");
        roots_[0].done = true;
    }

    void pop() {
        // Taken off before the sink is called, which expects the stack without the element. The
        // sections are checked afterwards: a root of depth 2 is the one just removed when 1
        // element remains.
        Element e = std::move(stack_.back());
        stack_.pop_back();
        sink_.element_close(e, stack_);
        for (int s = 0; s < 2; ++s)
            if (active(s) && stack_.size() + 1 == roots_[s].depth) roots_[s].done = true;
    }

    // A parse error is reported alone; unclosed elements matter only when the input ended cleanly.
    // Elements left open get no element_close, so a sink must drop its unfinished state before the
    // next file.
    void finish(int32_t error) {
        if (error != XML_ERR_NONE) {
            stop(Kind::kMalformedXml, here(),
                 std::string("malformed XML: ") + xml_error_text(error) +
                     (inside_section() ? "; the file is not read past this point" : ""));
            return;
        }
        if (!stack_.empty()) {
            const Element &open = stack_.back();
            stop(Kind::kMalformedXml, open.place,
                 tag_text(open.tag) + " is not closed before the end of the file" +
                     (inside_section() ? "; what it holds is not loaded" : ""));
        }
    }

    const std::string &path_;
    ElementSink &sink_;
    Diagnostics &diags_;
    fbuf_t *fb_ = nullptr;
    std::vector<Element> stack_;
    RootState roots_[2];
    WalkResult result_;
};

}  // namespace

// Keeps every call and, before each, the problems the walk reported since the last.
class WalkRecorder : public ElementSink {
  public:
    using Step = WalkRecording::Step;
    explicit WalkRecorder(WalkRecording &r) : r_(r) {}
    Diagnostics diags;

    void element_open(const Element &e, const std::vector<Element> &) override {
        r_.elements_.push_back(e);
        add(Step::kOpen, r_.elements_.size());
    }
    void element_close(const Element &, const std::vector<Element> &) override {
        add(Step::kClose, 1);
    }
    void element_text(const Element &e) override {
        r_.texts_.push_back(*e.text);
        add(Step::kText, r_.texts_.size());
    }
    void problems() {
        for (; seen_ < diags.list().size(); ++seen_) {
            r_.problems_.push_back(diags.list()[seen_]);
            r_.events_.push_back({Step::kProblem, uint32_t(r_.problems_.size() - 1)});
        }
    }

  private:
    void add(Step step, size_t count) {
        // Whatever was reported since the last call belongs before this one in the event list.
        problems();
        r_.events_.push_back({step, uint32_t(count - 1)});
    }
    WalkRecording &r_;
    size_t seen_ = 0;
};

WalkRecording record_walk(const std::string &name, std::string_view text, bool from_file) {
    WalkRecording r;
    r.name_ = name;
    WalkRecorder rec(r);
    if (from_file) {
        struct stat st;
        r.size_ = stat(name.c_str(), &st) == 0 ? st.st_size : 0;
        r.result_ = walk_definition_file(name, rec, rec.diags);
    } else {
        r.size_ = off_t(text.size());
        r.result_ = walk_definition_text(name, text, rec, rec.diags);
    }
    // Picks up what was reported after the last sink call, such as an unclosed element, or a file
    // that could not be opened and so led to no call at all.
    rec.problems();
    return r;
}

// The walk's stack is built again from the opens, closes and texts: an empty
// element is closed at once and never stands in it.
WalkResult WalkRecording::replay(ElementSink &sink, Diagnostics &diags) const {
    // Holds copies, so setting texts on them leaves the recording unchanged for the next replay.
    std::vector<Element> stack;
    // Set from an empty element's open to the close recorded for it, and tells that close not to
    // pop the stack.
    const Element *empty = nullptr;
    for (const Event &ev : events_) {
        switch (ev.step) {
            case Step::kOpen: {
                const Element &e = elements_[ev.index];
                sink.element_open(e, stack);
                if (e.empty_tag)
                    empty = &e;
                else
                    stack.push_back(e);
                break;
            }
            case Step::kClose:
                if (empty) {
                    sink.element_close(*empty, stack);
                    empty = nullptr;
                } else if (!stack.empty()) {
                    Element e = std::move(stack.back());
                    stack.pop_back();
                    sink.element_close(e, stack);
                }
                break;
            case Step::kText:
                if (!stack.empty()) {
                    // The elements were recorded at their opening, before any text, so it is put
                    // back here for the close to see.
                    stack.back().text = texts_[ev.index];
                    sink.element_text(stack.back());
                }
                break;
            case Step::kProblem:
                diags.keep(problems_[ev.index]);
                break;
        }
    }
    return result_;
}

WalkResult walk_definition_file(const std::string &path, ElementSink &sink, Diagnostics &diags) {
    // When the open fails, run words its message from errno; a value left by an earlier call would
    // give a false reason, while 0 gives "no input".
    errno = 0;
    return Walk(path, sink, diags).run(fbuf_open(path.c_str()));
}

WalkResult walk_definition_text(const std::string &name, std::string_view text, ElementSink &sink,
                                Diagnostics &diags) {
    errno = 0;
    return Walk(name, sink, diags).run(fbuf_open_mem(text.data(), text.size()));
}

}  // namespace dctl
