/*
 * Follows the permission loader through the require-table elements and reports rows that would be
 * lost, hidden or bound wrongly. An opening entry tag puts a pending entry in open_, the closing
 * tags of its fields fill it, and its own closing tag has it judged and given its row. The row
 * count, names and constants carry over between files, so clashes and a full table are found
 * across them, while begin_file must be called before each file to clear the pending entry and the
 * stop flag.
 */
#include "checker/require_rules.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace dctl {

namespace {

struct PermissionConstant {
    std::string_view name;
    bool pair;  // binds a control-row mask too, so the entry must be a configure entry
};

// Each macro turns a line of the include into one row and keeps just the constant's spelling; its
// other arguments are dropped.
constexpr PermissionConstant kPermissionConstants[] = {
#define VOREX_REQ_SINGLE(constant, view) {#constant, false},
#define VOREX_REQ_PAIR(constant, view, control) {#constant, true},
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR
};

}  // namespace

std::vector<std::string_view> permission_constant_names() {
    std::vector<std::string_view> out;
    for (const PermissionConstant &c : kPermissionConstants) out.push_back(c.name);
    return out;
}

RequireRules::RequireRules(Diagnostics &diags)
    : diags_(diags), tags_(map_tags(require_field_map)) {}

void RequireRules::element_open(const Element &e, const std::vector<Element> &stack) {
    if (e.tag != "require-entry") return;
    if (!e.in_require) {
        if (!inside_entry(stack, "daemon-entry"))
            diags_.warning(Kind::kUnreadSection, e.place,
                           "<require-entry> outside the first <require-table> is not read");
        return;
    }
    if (stopped_ || !open_.empty()) return;  // an inner entry is read into the outer one
    // rows_ spans files, so once the table is full the first permission entry of each later file
    // is cut here too. The test comes before the one for an empty tag, so even an empty entry is
    // cut.
    if (rows_ >= REQUIRE_MAX) {
        stopped_ = true;
        diags_.cut(Kind::kTableFull, e.place,
                   "more than " + std::to_string(REQUIRE_MAX) +
                       " permissions: the table is full, this entry and the rest of "
                       "the file are not read");
        return;
    }
    if (e.empty_tag) {
        diags_.warning(Kind::kEmptyEntry, e.place,
                       "<require-entry/> is empty and defines no permission");
        return;
    }
    Entry r;
    r.place = e.place;
    // The stack excludes the element at both its open and its close, so equal sizes identify this
    // entry's own closing tag. Directly in a top-level require-table the depth is 1, and an entry
    // nested in it closes at 2 or more.
    r.depth = stack.size();
    open_.push_back(std::move(r));
}

void RequireRules::element_close(const Element &e, const std::vector<Element> &stack) {
    if (!e.in_require || e.tag == "require-table") return;
    if (open_.empty()) {
        outside_entries(e, stack);
        return;
    }
    Entry &r = open_.back();
    if (e.tag == "require-entry" && !e.empty_tag && stack.size() == r.depth) {
        // The argument refers into open_, so the entry is judged before it is popped.
        close_entry(r);
        open_.pop_back();
        return;
    }
    const field_handler_t handler = closing_handler(require_field_map, e.tag);
    const bool known = handler != nullptr;
    if (known) {
        // Fields are taken at their closing tag, when their text is complete. An empty result
        // means there is no effect to tell of, and nothing is noted on the holder.
        std::string effect = value(r, e, handler);
        if (auto h = holder_of(stack, r.depth, "", false); h && !effect.empty())
            note_effect(r.holders, stack[*h], effect);
    }
    if (!at_holder_level(stack, r.depth, "")) return;
    // Inner elements close before outer ones, so all that was noted on this element is there by
    // now.
    std::optional<Holder> h = take_holder(r.holders, e.place);
    std::string what =
        e.tag == "require-entry" ? "<require-entry> inside a <require-entry> is no entry of its own"
        : e.tag == "daemon-entry" ? "<daemon-entry> inside <require-entry> defines no daemon"
        : known                   ? tag_text(e.tag) + " holds elements"
                                  : "unknown element " + tag_text(e.tag) + " in <require-entry>";
    // A known field that held nothing is the normal case and gets no report, and neither does a
    // daemon-entry from which nothing was read.
    if (h)
        diags_.error(Kind::kMisreadElement, e.place,
                     what + ": the library reads what it holds into the permission entry: " +
                         joined(h->effects));
    else if (e.tag == "require-entry")
        diags_.warning(Kind::kNestedEntry, e.place,
                       what + ", and the library reads nothing from it");
    else if (!known && e.tag != "daemon-entry")
        suggest(diags_.warning(Kind::kUnknownElement, e.place, what + " is ignored"),
                Fix::Where::kTagName, e.tag, tags_);
}

// An element of the permission table outside every entry: the loader reads it
// into no row. Only the outermost is named; a daemon's elements are the daemon rules'.
void RequireRules::outside_entries(const Element &e, const std::vector<Element> &stack) {
    // Done before any return, since the parent closes after its children and is then looked up in
    // holding_ as an element that holds others.
    if (!stack.empty()) holding_.push_back(stack.back().place);
    if (e.tag == "require-entry" || inside_entry(stack, "daemon-entry") || e.tag == "daemon-entry") return;
    // An element other than require-table on the way out means e is not the outermost. With y
    // inside x in the table, y returns here and x goes on to the report. The first table itself
    // has in_require unset and ends the loop.
    for (auto s = stack.rbegin(); s != stack.rend() && s->in_require; ++s)
        if (s->tag != "require-table") return;
    report_outside_entries(diags_, e, closing_handler(require_field_map, e.tag) != nullptr,
                           std::ranges::find(holding_, e.place) != holding_.end(), "require-table",
                           "require-entry", "permission", tags_);
}

std::string RequireRules::value(Entry &r, const Element &e, field_handler_t handler) {
    if (e.tag == "configure") r.configure = true;  // its presence counts, text or not
    if (handler == parse_flags) {
        warn_of_flag_words(diags_, e);
        return tag_text(e.tag);
    }
    // Without text the field keeps its earlier value, while a repeated field with text replaces
    // it. Text that trims to nothing is different: it yields an empty value that close_entry sees
    // as present.
    if (!e.text) return {};
    std::string text = trimmed(*e.text);
    if (e.tag == "name")
        r.name = Named{text, e.place};
    else if (e.tag == "alias")
        r.alias = Named{text, e.place};
    else if (e.tag == "help")
        r.help = Named{text, e.place};
    else if (e.tag == "constant")
        r.constant = Named{text, e.place};
    return tag_text(e.tag) + " " + quoted(text);
}

// A name that the permission lists can never give: they cut names at these.
void RequireRules::check_selectable(const Named &n, const char *what) {
    if (n.value.empty()) {
        diags_.warning(Kind::kUnnamablePermission, n.place,
                       std::string(what) +
                           " is empty: the library keeps the empty text, "
                           "and no permission list can name this row by it");
        return;
    }
    // Only the first cutting character is named: "a b,c" is cut at 1 and reported as holding a
    // blank.
    size_t cut = n.value.find_first_of(", \t");
    if (cut != std::string::npos) {
        const char *which = n.value[cut] == ','   ? "a comma"
                            : n.value[cut] == ' ' ? "a blank"
                                                  : "a tab";
        diags_.warning(Kind::kUnnamablePermission, n.place,
                       std::string(what) + " " + quoted(n.value) + " holds " + which +
                           ": permission lists cut names there, so none can name this "
                           "row by it");
    } else if (n.value == "all") {
        diags_.warning(Kind::kUnnamablePermission, n.place,
                       std::string(what) +
                           " \"all\" is the keyword for every permission; this row "
                           "cannot be selected by it");
    }
}

void RequireRules::close_entry(const Entry &r) {
    int row = rows_;
    if (!r.name) {
        // A nameless row would end the name scans before every later row.
        diags_.error(Kind::kNamelessEntry, r.place, "<require-entry> without <name> is dropped");
        // Returns before rows_ moves, so the dropped entry takes no row and its constant is not
        // looked at.
        return;
    }
    const std::string bare_help = r.configure ? "\"Can view \" and \"Can modify \"" : "\"Can \"";
    if (!r.help)
        diags_.warning(Kind::kMissingHelp, r.place,
                       "<require-entry> without <help>: the library writes the help " + bare_help +
                           " and no more");
    else if (r.help->value.empty())
        diags_.warning(
            Kind::kMissingHelp, r.help->place,
            "<help> is empty: the library writes the help " + bare_help + " and no more");
    // A configure entry needs row and row + 1. With one row left a plain entry still fits, but the
    // control row would be number REQUIRE_MAX, one past the last. Setting rows_ to the maximum
    // makes the next entry meet the full table.
    if (r.configure && row + 1 >= REQUIRE_MAX) {
        diags_.error(Kind::kTableFull, r.place,
                     "no room for the control row of this configure entry: it would be row " +
                         std::to_string(REQUIRE_MAX) + "; the entry stays unsplit");
        rows_ = REQUIRE_MAX;
        return;
    }
    check_selectable(*r.name, "permission name");
    if (r.alias) check_selectable(*r.alias, "permission alias");
    // The claims run before this entry's names are added, so they are held against earlier entries
    // only. A configure entry x at row 4 claims x at 4 and x-control at 5, and moves rows_ to 6.
    claim(r.name->value, r.name->place, row, "permission name ");
    if (r.configure) claim(r.name->value + "-control", r.name->place, row + 1, "control-row name ");
    if (r.alias) claim(r.alias->value, r.alias->place, row, "permission alias ");
    if (r.constant) check_constant(r);
    rows_ += r.configure ? 2 : 1;
    names_.push_back({r.name->value, r.name->place, row, "name"});
    if (r.configure) names_.push_back({r.name->value + "-control", r.name->place, row + 1, "name"});
    if (r.alias) names_.push_back({r.alias->value, r.alias->place, row, "alias"});
}

std::vector<Named> RequireRules::row_names() const {
    std::vector<Named> out;
    // names_ grows in row order with aliases mixed in. The string_view compares letters, where two
    // char pointers would compare addresses.
    for (const RowName &n : names_)
        if (std::string_view(n.kind) == "name") out.push_back({n.value, n.place});
    return out;
}

// The lookups scan rows in order, so a later row of the same name is never found.
void RequireRules::claim(const std::string &value, const Place &at, int row, const char *what) {
    for (const RowName &o : names_) {
        if (o.value != value || o.row == row) continue;
        diags_.error(Kind::kDuplicatePermission, at,
                     what + quoted(value) + " is already defined at " + place_text(o.place) +
                         " (the " + o.kind + " of row " + std::to_string(o.row) + ")");
        return;
    }
}

void RequireRules::check_constant(const Entry &r) {
    const Named &c = *r.constant;
    // A pair constant fits a configure entry and a single one a plain entry; the other two
    // combinations are reported, the pair without its control row as an error.
    auto known = std::ranges::find(kPermissionConstants, std::string_view(c.value),
                                   &PermissionConstant::name);
    if (known == std::end(kPermissionConstants)) {
        std::vector<std::string_view> names;
        for (const PermissionConstant &k : kPermissionConstants) names.push_back(k.name);
        suggest(diags_.warning(Kind::kUnboundConstant, c.place,
                               "constant " + quoted(c.value) + " binds no permission mask"),
                Fix::Where::kText, c.value, names);
    } else if (known->pair && !r.configure) {
        diags_.error(
            Kind::kPairWithoutConfigure, c.place,
            "pair constant " + quoted(c.value) +
                " without <configure>: there is no control row, so its control mask stays empty");
    } else if (!known->pair && r.configure) {
        diags_.warning(
            Kind::kConstantOnConfigure, c.place,
            "constant " + quoted(c.value) + " on a configure entry binds the control row");
    }
    // Also done for unknown constants. The search starts at the oldest use, so a third use points
    // to the first, not the second.
    for (const Named &o : constants_) {
        if (o.value != c.value) continue;
        diags_.warning(Kind::kConstantRebound, c.place,
                       "constant " + quoted(c.value) + " is already bound at " +
                           place_text(o.place) + "; the later entry wins");
        break;
    }
    constants_.push_back(c);
}

}  // namespace dctl
