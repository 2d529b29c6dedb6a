#include "require_rules.h"

#include <algorithm>
#include <string_view>

namespace dctl {

namespace {

struct PermissionConstant {
    std::string_view name;
    bool pair;  // binds a control-row mask too, so the entry must be a configure entry
};

// The well-known permission constants, after the mask globals that they bind.
// clang-format off
constexpr PermissionConstant kPermissionConstants[] = {
    {"REQ_CONFIG",      true }, {"REQ_CONFIGURE",   false}, {"REQ_CONTROL",     false},
    {"REQ_EDIT",        false}, {"REQ_FIELD",       false}, {"REQ_FLOPPY",      false},
    {"REQ_FLOW_TAP_OP", false}, {"REQ_INTERFACE",   true }, {"REQ_ROLLBACK",    false},
    {"REQ_SECRET",      true }, {"REQ_TRACE",       true }, {"REQ_VIEW_CONFIG", false},
    {"REQ_WHEEL",       false},
};
// clang-format on

}  // namespace

RequireRules::RequireRules(Diagnostics &diags)
    : diags_(diags), tags_(map_tags(require_field_map)) {}

void RequireRules::element_open(const Element &e, const std::vector<Element> &stack) {
    if (e.tag != "require-entry") {
        if (e.in_require && !open_.empty() && unknown_element(tags_, e, stack))
            diags_.warning(e.place, "unknown element " + tag_text(e.tag) +
                                        " in <require-entry> is ignored" +
                                        suggestion(e.tag, tags_));
        return;
    }
    if (!e.in_require) {
        diags_.warning(e.place, "<require-entry> outside the first <require-table> is not read");
        return;
    }
    if (stopped_) return;
    if (rows_ >= REQUIRE_MAX) {
        stopped_ = true;
        diags_.error(e.place, "more than " + std::to_string(REQUIRE_MAX) +
                                  " permissions: the table is full, this entry and the rest of "
                                  "the file are not read");
        return;
    }
    if (e.empty_tag) {
        diags_.warning(e.place, "<require-entry/> is empty and defines no permission");
        return;
    }
    if (!open_.empty()) {
        diags_.warning(e.place,
                       "<require-entry> inside a <require-entry> is no entry of its own: "
                       "what it holds fills the outer one");
        return;
    }
    Entry r;
    r.place = e.place;
    r.depth = stack.size();
    open_.push_back(std::move(r));
}

void RequireRules::element_close(const Element &e, const std::vector<Element> &stack) {
    if (!e.in_require || open_.empty()) return;
    if (e.tag == "require-entry" && !e.empty_tag && stack.size() == open_.back().depth) {
        close_entry(open_.back());
        open_.pop_back();
    } else {
        value(open_.back(), e);
    }
}

void RequireRules::value(Entry &r, const Element &e) {
    if (e.tag == "configure") r.configure = true;  // its presence counts, text or not
    if (!e.text) return;
    std::string text = trimmed(*e.text);
    if (e.tag == "name")
        r.name = Named{text, e.place};
    else if (e.tag == "alias")
        r.alias = Named{text, e.place};
    else if (e.tag == "help")
        r.help = Named{text, e.place};
    else if (e.tag == "constant")
        r.constant = Named{text, e.place};
}

void RequireRules::close_entry(const Entry &r) {
    int row = rows_;
    if (!r.name) {
        // A nameless row would end the name scans before every later row.
        diags_.error(r.place, "<require-entry> without <name> is dropped");
        return;
    }
    if (!r.help) diags_.warning(r.place, "<require-entry> without <help>");
    if (r.configure && row + 1 >= REQUIRE_MAX) {
        diags_.error(r.place,
                     "no room for the control row of this configure entry: it would be row " +
                         std::to_string(REQUIRE_MAX) + "; the entry stays unsplit");
        rows_ = REQUIRE_MAX;
        return;
    }
    if (r.name->value == "all")
        diags_.warning(r.name->place,
                       "\"all\" is the keyword for every permission; this row cannot be "
                       "selected by name");
    claim(r.name->value, r.name->place, row, "permission name ");
    if (r.configure) claim(r.name->value + "-control", r.name->place, row + 1, "control-row name ");
    if (r.alias) claim(r.alias->value, r.alias->place, row, "permission alias ");
    if (r.constant) check_constant(r);
    rows_ += r.configure ? 2 : 1;
    names_.push_back({r.name->value, r.name->place, row, "name"});
    if (r.configure) names_.push_back({r.name->value + "-control", r.name->place, row + 1, "name"});
    if (r.alias) names_.push_back({r.alias->value, r.alias->place, row, "alias"});
}

// The lookups scan rows in order, so a later row of the same name is never found.
void RequireRules::claim(const std::string &value, const Place &at, int row, const char *what) {
    for (const RowName &o : names_) {
        if (o.value != value || o.row == row) continue;
        diags_.error(at, what + quoted(value) + " is already defined at " + place_text(o.place) +
                             " (the " + o.kind + " of row " + std::to_string(o.row) + ")");
        return;
    }
}

void RequireRules::check_constant(const Entry &r) {
    const Named &c = *r.constant;
    auto known = std::ranges::find(kPermissionConstants, std::string_view(c.value),
                                   &PermissionConstant::name);
    if (known == std::end(kPermissionConstants)) {
        std::vector<std::string_view> names;
        for (const PermissionConstant &k : kPermissionConstants) names.push_back(k.name);
        diags_.warning(c.place, "constant " + quoted(c.value) + " binds no permission mask" +
                                    suggestion(c.value, names));
    } else if (known->pair && !r.configure) {
        diags_.error(c.place,
                     "pair constant " + quoted(c.value) +
                         " without <configure>: there is no control row, so its control mask stays empty");
    } else if (!known->pair && r.configure) {
        diags_.warning(
            c.place, "constant " + quoted(c.value) + " on a configure entry binds the control row");
    }
    for (const Named &o : constants_) {
        if (o.value != c.value) continue;
        diags_.warning(c.place, "constant " + quoted(c.value) + " is already bound at " +
                                    place_text(o.place) + "; the later entry wins");
        break;
    }
    constants_.push_back(c);
}

}  // namespace dctl
