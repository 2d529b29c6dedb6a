/*
 * Checks definition files by passing every element to the daemon rules and the require rules, and
 * itself reports elements that stand outside both sections. Files, texts and recordings all go
 * through Checker::check, which adds the warnings about the file as a whole, resets the per-file
 * state, runs the walk and sorts the messages it gave. All parts write to one shared Diagnostics.
 * The rules object is kept between calls, and the accessors read the collected definitions from
 * it.
 */
#include "checker/checker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "checker/daemon_rules.h"
#include "checker/element_walk.h"
#include "checker/require_rules.h"
#include "cli/nearest_name.h"

namespace dctl {

// The two sections have rules of their own; both see every element, since a
// file may hold both and one section may even stand inside the other.
class DefinitionRules : public ElementSink {
  public:
    DefinitionRules(Diagnostics &diags, bool ask_library)
        : diags_(diags), daemons_(diags, ask_library), requires_(diags) {}

    // The two place lists belong to one file and would be misleading in the next.
    void begin_file() {
        holds_entry_.clear();
        holds_table_.clear();
        daemons_.begin_file();
        requires_.begin_file();
    }

    void element_open(const Element &e, const std::vector<Element> &stack) override {
        daemons_.element_open(e, stack);
        requires_.element_open(e, stack);
    }

    // Children close before their parent, so when a wrapper closes, its place is already in the
    // lists if it holds an entry or a table. The lists are then read in outside_sections.
    void element_close(const Element &e, const std::vector<Element> &stack) override {
        daemons_.element_close(e, stack);
        requires_.element_close(e, stack);
        // A table that is the root element has no parent to record.
        if ((e.tag == "daemon-table" || e.tag == "require-table") && !stack.empty())
            holds_table_.push_back(stack.back().place);
        if (!e.in_daemons && !e.in_require) outside_sections(e, stack);
    }

    const DaemonRules &daemons() const { return daemons_; }
    const RequireRules &permissions() const { return requires_; }

  private:
    // Says whether a tag means something to either section; init-passthru counts as well, next to
    // the two maps.
    static bool of_either_map(std::string_view tag) {
        return closing_handler(daemon_field_map, tag) || closing_handler(require_field_map, tag) ||
               tag == "init-passthru";
    }

    // An element of either section standing outside both: no loader reads it.
    // The entries and tables have messages of their own; only the outermost is named.
    void outside_sections(const Element &e, const std::vector<Element> &stack) {
        // Reached only for entries outside both sections, so entries in a proper table do not mark
        // their parent.
        if ((e.tag == "daemon-entry" || e.tag == "require-entry") && !stack.empty())
            holds_entry_.push_back(stack.back().place);
        // A wrapper of the tables (<definitions>) that holds a stray entry as well is not
        // meant as a table, unless its name is a table's misspelt.
        static const std::vector<std::string_view> kTables = {"daemon-table", "require-table"};
        // The place identifies the element: it was stored from the stack when a child closed and
        // is compared when the element itself closes. A wrapper with a stray entry and no table is
        // reported. One that also holds a table is reported only if its name is close to a
        // table's.
        if (!of_either_map(e.tag) && std::ranges::find(holds_entry_, e.place) != holds_entry_.end()) {
            const bool misspelt = !nearest_name(e.tag, kTables).empty();
            if (misspelt || std::ranges::find(holds_table_, e.place) == holds_table_.end())
                suggest(diags_.warning(Kind::kUnreadSection, e.place,
                                       "unknown element " + tag_text(e.tag) +
                                           " holds entries, and no loader reads them"),
                        Fix::Where::kTagName, e.tag, kTables);
            // Returns for the wrapper that was let pass too, so it gets no second test below.
            return;
        }
        if (e.tag.ends_with("-entry") || e.tag.ends_with("-table") || !of_either_map(e.tag)) return;
        // A known ancestor is enough to keep quiet about what lies inside it.
        if (std::ranges::any_of(stack, [](const Element &s) { return of_either_map(s.tag); })) return;
        diags_.warning(Kind::kUnreadSection, e.place, tag_text(e.tag) +
                                    " outside the <daemon-table> and the <require-table> that the "
                                    "library reads is not read");
    }

    Diagnostics &diags_;
    std::vector<Place> holds_entry_;  // of the elements outside both sections that hold an entry
    std::vector<Place> holds_table_;  // of the elements that hold a table
    DaemonRules daemons_;
    RequireRules requires_;
};

Checker::Checker(bool ask_library)
    : rules_(std::make_unique<DefinitionRules>(diags_, ask_library)) {}
Checker::~Checker() = default;

namespace {
// Every process that loads the tables holds a file whole while it reads it.
constexpr off_t kLargeFile = off_t(1) << 20;

// "Base.dml" for "base.dml": the loaders look for the two first files by name, case and all.
std::string_view first_file_in_other_case(std::string_view path) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
    std::string_view name = path.substr(path.rfind('/') + 1);
    // For "x/BASE.DML" the name differs from "base.dml", has the same eight characters and matches
    // once lowered, so "base.dml" is returned. The exact name gives an empty view. The result
    // points at a literal and stays valid after the call.
    for (std::string_view first : {"base.dml", "fixed.dml"})
        if (name != first && name.size() == first.size() &&
            std::equal(name.begin(), name.end(), first.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return first;
    return {};
}
}  // namespace

void Checker::check_file(const std::string &path) {
    struct stat st;
    // If stat fails the size is 0, which leaves out the large-file warning and lets the walk go
    // ahead.
    off_t size = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    check([&] { return walk_definition_file(path, *rules_, diags_); }, path, size);
}

// A warning or an error counts the path as a file, while a note does not.
void Checker::report_path(const std::string &path, const std::string &why, Severity severity,
                          Kind kind) {
    switch (severity) {
        case Severity::kNote:
            diags_.note(kind, {path, 0, 0}, why);
            return;
        case Severity::kWarning:
            ++files_;
            diags_.warning(kind, {path, 0, 0}, why);
            return;
        case Severity::kError:
            ++files_;
            // The damage is set on the diagnostic just added, through the reference that error
            // returns.
            diags_.error(kind, {path, 0, 0}, why).damage = Damage::kUnreadable;
            return;
    }
}

// Does not touch the file count, as there was no file to check.
void Checker::report_empty_tree(const std::string &root) {
    diags_.warning(Kind::kEmptyTree, {root, 0, 0},
                   std::string(kNoDefinitionFile) + ": the library loads empty tables");
}

const std::vector<DaemonDefinition> &Checker::daemon_definitions() const {
    return rules_->daemons().all_definitions();
}

const std::vector<Place> &Checker::insist_places() const { return rules_->daemons().insist_places(); }

std::vector<Named> Checker::permission_names() const { return rules_->permissions().row_names(); }

void Checker::check_text(const std::string &name, std::string_view text) {
    check([&] { return walk_definition_text(name, text, *rules_, diags_); }, name,
          off_t(text.size()));
}

// Replays a recorded walk through the same rules as a file, with the name and size the recording
// carries.
void Checker::check_recording(const WalkRecording &r) {
    check([&] { return r.replay(*rules_, diags_); }, r.name(), r.size());
}

template <class Walker>
void Checker::check(Walker walk, const std::string &name, off_t size) {
    ++files_;
    // Taken before the size and name warnings, so they are sorted together with the messages of
    // the walk.
    size_t first = diags_.list().size();
    // A file of exactly 1048576 bytes passes; one byte more is reported.
    if (size > kLargeFile)
        diags_.warning(Kind::kLargeFile, {name, 0, 0},
                       "the file is over 1 MiB (" + std::to_string(size) +
                           " bytes): every process that loads the tables holds it "
                           "in memory while it reads it");
    // This first is the expected file name and hides the message index only inside the if; the
    // sort at the end uses the index.
    if (std::string_view first = first_file_in_other_case(name); !first.empty())
        diags_.warning(Kind::kNotRead, {name, 0, 0},
                       "not read as " + std::string(first) +
                           ": the loaders look for that name as written, and read this file "
                           "among the others, in the order the directory lists them");
    // Must come right before the walk, which fills the state cleared here.
    rules_->begin_file();
    WalkResult r = walk();
    if (r.opened && !r.daemons_found && !r.require_found)
        diags_.warning(Kind::kNoTable, {name, 0, 0},
                       "no <daemon-table> or <require-table>: nothing is read from this file");
    diags_.sort_from(first);
}

void Checker::report_unreadable(const std::string &path, const std::string &why) {
    ++files_;
    diags_.error(Kind::kUnreadableFile, {path, 0, 0}, why);
}

}  // namespace dctl
