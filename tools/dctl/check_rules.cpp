/*
 * Checks daemon and permission definitions and reports entries that would be dropped, clash or
 * overflow a table. Checker walks one file or text at a time, and the walk calls element_open and
 * element_close on DefinitionRules. Opening an entry pushes a record, the elements closed inside
 * it fill that record, and its end tag judges it. Accepted entries join lists that last as long as
 * the Checker, so later files are compared with earlier ones and the order of the calls decides
 * which place a clash is reported at. Only the open entries and the stop flag are reset between
 * files.
 */
#include "check_rules.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "check_reader.h"
#include "context.h"
#include "nearest_name.h"
#include "reserved_probe.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

// One bit per product, eight to a byte of the bitmap. An id at or above this must be tested for
// before it reaches a ProductSet, because bitset's set and test throw on a position out of range.
constexpr size_t kProductIds = DCT_PRODUCT_BITMAP_SIZE * 8;
constexpr size_t kDefaultProducts = 267;  // admission's default bitmap: ids 0 to 266
using ProductSet = std::bitset<kProductIds>;

// Looked up by name in check_permission_constant, where pair is weighed against the entry's
// <configure>.
struct PermissionConstant {
    std::string_view name;
    bool pair;  // binds a control-row mask too, so the entry must be a configure entry
};

// The well-known permission constants, after the mask globals they bind.
// clang-format off
constexpr PermissionConstant kPermissionConstants[] = {
    {"REQ_CONFIG",      true }, {"REQ_CONFIGURE",   false}, {"REQ_CONTROL",     false},
    {"REQ_EDIT",        false}, {"REQ_FIELD",       false}, {"REQ_FLOPPY",      false},
    {"REQ_FLOW_TAP_OP", false}, {"REQ_INTERFACE",   true }, {"REQ_ROLLBACK",    false},
    {"REQ_SECRET",      true }, {"REQ_TRACE",       true }, {"REQ_VIEW_CONFIG", false},
    {"REQ_WHEEL",       false},
};
// clang-format on

// White space as the reader cuts it: the C locale's space class below 0x80.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Cuts both ends and leaves inner white space alone: "\t a b \n" gives "a b", and a text of blanks
// gives an empty string.
std::string trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string at_text(const Place &p) { return place_text(p); }

// A value with the place it was written at, so that a clash message can point at the earlier
// definition as well as the new one.
struct Named {
    std::string value;
    Place place;
};

// Rows are read up to the one with a null tag, and a tag that several rows share is listed once.
// The views point into the map's own strings, so the map must outlive the list.
std::vector<std::string_view> map_tags(const field_map_t *map) {
    std::vector<std::string_view> tags;
    for (const field_map_t *row = map; row->tag; ++row)
        if (std::ranges::find(tags, std::string_view(row->tag)) == tags.end())
            tags.emplace_back(row->tag);
    return tags;
}

// A product without a name is skipped, since a string_view must not be built from a null pointer.
std::vector<std::string_view> product_names() {
    std::vector<std::string_view> names;
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->name) names.emplace_back(p->name);
    return names;
}

std::vector<std::string_view> ext_id_names() {
    std::vector<std::string_view> names;
    for (const ext_id_map_t *row = vorex_ext_id_map; row->name; ++row)
        names.emplace_back(row->name);
    return names;
}

// Gives an empty string when nothing is near enough, so callers can append the result without a
// test.
std::string suggestion(std::string_view word, const std::vector<std::string_view> &candidates) {
    std::string near = nearest_name(word, candidates);
    return near.empty() ? "" : " (did you mean " + quoted(near) + "?)";
}

// Prefers a product that has a name, in the order of the product table, then the lowest id in the
// set. The range test stands before set.test because that call throws on an id past the bitmap. An
// empty set gives "?".
std::string product_label(const ProductSet &set) {
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->id < kProductIds && set.test(p->id) && p->name) return p->name;
    for (size_t id = 0; id < kProductIds; ++id)
        if (set.test(id)) return "id " + std::to_string(id);
    return "?";
}

// An entry whose end tag has not come yet. An absent optional and an empty value are different
// cases: close_daemon has one message for a missing <name> and another for an empty one.
struct DaemonEntry {
    Place place;
    // Number of ancestors when the entry opened; its end tag is recognised by meeting the same
    // number.
    size_t depth = 0;
    std::optional<Named> tag, alias, constant, ext_id;
    // Tells an entry without <product>, which gets the default set, from one whose products are
    // all unknown, which is refused.
    bool has_products = false;
    ProductSet products;
};

// An accepted entry with its alias, id and products settled, kept so that later entries can be
// compared with it.
struct Daemon {
    Named tag;
    int32_t ext_id = 0;
    Place ext_id_place;  // of the element, or of the entry when the id is derived
    Named alias;         // place of the entry when the alias is derived
    bool alias_derived = false;
    std::optional<Named> constant;
    ProductSet products;
};

struct RequireEntry {
    Place place;
    size_t depth = 0;
    std::optional<Named> name, alias, help, constant;
    bool view = false, configure = false;
};

// A name that a permission row answers to. The row and kind serve the message when a later entry
// wants the same name.
struct PermissionName {
    std::string value;
    Place place;
    int row;
    const char *kind;  // "name", "alias"
};

}  // namespace

// Keeps two sorts of state: the entries open in the current file, and the tables as filled by the
// files so far. It refers to the caller's Diagnostics, which must outlive it.
class DefinitionRules : public ElementSink {
  public:
    DefinitionRules(Diagnostics &diags, bool ask_library)
        : diags_(diags),
          ask_library_(ask_library),
          daemon_tags_(map_tags(daemon_field_map)),
          require_tags_(map_tags(require_field_map)),
          products_(product_names()),
          ext_ids_(ext_id_names()) {}

    // Entries left open at the end of one file must not take values from the next. The known
    // daemons, permission names and row count stay, since the files fill the same tables.
    void begin_file() {
        require_stopped_ = false;
        daemons_.clear();
        requires_.clear();
    }

    // The daemon and require tests are separate ifs because an element can stand in both sections:
    // a <daemon-entry> inside an open <require-entry> is still put to the require test. The stack
    // holds the ancestors without the element itself.
    void element_open(const Element &e, const std::vector<Element> &stack) override {
        if (e.tag == "daemon-entry") {
            open_daemon(e, stack);
        } else if (e.in_daemons && !daemons_.empty() && unknown(daemon_tags_, e, stack)) {
            diags_.warning(e.place, "unknown element " + tag_text(e.tag) +
                                        " in <daemon-entry> is ignored" +
                                        suggestion(e.tag, daemon_tags_));
        }
        if (e.tag == "require-entry") {
            open_require(e, stack);
        } else if (e.in_require && !requires_.empty() && unknown(require_tags_, e, stack)) {
            diags_.warning(e.place, "unknown element " + tag_text(e.tag) +
                                        " in <require-entry> is ignored" +
                                        suggestion(e.tag, require_tags_));
        }
    }

    // An element that closes inside an open entry is either the entry's own end tag or a value for
    // the innermost entry. With an entry opened under one ancestor, depth is 1, and only an end
    // tag that again sees one ancestor closes it. The empty-tag form pushed nothing when it
    // opened, so it must pop nothing here.
    void element_close(const Element &e, const std::vector<Element> &stack) override {
        if (e.in_daemons && !daemons_.empty()) {
            if (e.tag == "daemon-entry" && !e.empty_tag && stack.size() == daemons_.back().depth) {
                close_daemon(daemons_.back());
                daemons_.pop_back();
            } else {
                daemon_value(daemons_.back(), e);
            }
        }
        // A nested <require-entry> was never pushed, so its deeper end tag fails the depth test
        // and the outer entry stays open.
        if (e.in_require && !requires_.empty()) {
            if (e.tag == "require-entry" && !e.empty_tag &&
                stack.size() == requires_.back().depth) {
                close_require(requires_.back());
                requires_.pop_back();
            } else {
                require_value(requires_.back(), e);
            }
        }
    }

  private:
    // Only the outermost unknown element is reported: what lies inside it is
    // the same mistake (known elements inside it still fill the entry).
    static bool unknown(const std::vector<std::string_view> &tags, const Element &e,
                        const std::vector<Element> &stack) {
        auto known = [&](const std::string &tag) {
            return std::ranges::find(tags, tag) != tags.end();
        };
        // Looks at the parent alone. If neither tag is in the map, <foo><bar/></foo> is reported
        // for foo, when foo's own parent is known, and passes over bar.
        return !known(e.tag) && (stack.empty() || known(stack.back().tag));
    }

    // ---- daemon entries ----

    void open_daemon(const Element &e, const std::vector<Element> &stack) {
        if (!e.in_daemons) {
            diags_.warning(e.place, "<daemon-entry> outside the first <daemon-table> is not read");
            return;
        }
        if (e.empty_tag) {
            diags_.warning(e.place, "<daemon-entry/> is empty and defines no daemon");
            return;
        }
        DaemonEntry d;
        d.place = e.place;
        d.depth = stack.size();
        // Daemon entries may nest: the inner one takes the values until it closes, and then the
        // outer one goes on.
        daemons_.push_back(std::move(d));
    }

    // When an element is repeated, the last name, ui-name, constant or external-id wins, while
    // product lists add up.
    void daemon_value(DaemonEntry &d, const Element &e) {
        if (!e.text) return;  // the value parsers store nothing without text
        std::string value = trimmed(*e.text);
        if (e.tag == "name")
            d.tag = Named{value, e.place};
        else if (e.tag == "ui-name")
            d.alias = Named{value, e.place};
        else if (e.tag == "constant")
            d.constant = Named{value, e.place};
        else if (e.tag == "external-id") {
            // Checked as it is read, so an id that a later <external-id> replaces is reported too.
            check_ext_id(value, e.place);
            d.ext_id = Named{value, e.place};
        } else if (e.tag == "product") {
            // Set even if no token turns out to be known; close_daemon needs that to refuse the
            // entry instead of giving it the defaults.
            d.has_products = true;
            d.products |= product_list(*e.text, e.place);
        } else if (e.tag == "init-product") {
            // The set is dropped: the call is made for its warnings about unknown products.
            product_list(*e.text, e.place);
        }
    }

    // Tokens as the product-list parser cuts them: at every blank and comma.
    ProductSet product_list(const std::string &text, const Place &at) {
        ProductSet set;
        std::string_view rest = text;
        for (;;) {
            // "a, b" is cut into "a", an empty token and "b", and the empty one is skipped. A
            // newline or tab does not cut; it is only trimmed from the ends, so "a\nb" is looked
            // up as one name.
            size_t cut = rest.find_first_of(" ,");
            std::string token = trimmed(rest.substr(0, cut));
            if (!token.empty()) {
                if (const product_info_t *p = product_info_by_name_or_desc(token.c_str())) {
                    // A product with an id past the bitmap counts as known but sets no bit, so an
                    // entry that names nothing else ends with an empty set.
                    if (p->id < kProductIds) set.set(p->id);
                } else {
                    diags_.warning(
                        at, "unknown product " + quoted(token) + suggestion(token, products_));
                }
            }
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        return set;
    }

    // The parser looks the text up in the map, and reads it as a number only when that fails.
    void check_ext_id(const std::string &value, const Place &at) {
        if (std::ranges::find(ext_ids_, std::string_view(value)) != ext_ids_.end()) return;
        // Skips one sign, then finds where the digits stop; min turns npos, meaning digits to the
        // end, into the length. "-5" has sign 1 and end 2, the whole text, and passes. "12ab"
        // stops at 2 of 4 and is reported as read as 12. "abc", "+" and an empty text have no
        // digit after the sign and fall through to the error.
        size_t sign = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
        size_t end = std::min(value.find_first_not_of("0123456789", sign), value.size());
        if (end > sign && end == value.size()) return;
        if (end > sign) {
            diags_.warning(at, "external id " + quoted(value) + " is read as the number " +
                                   std::to_string(std::atoi(value.c_str())));
            return;
        }
        diags_.error(at, "external id " + quoted(value) +
                             " is not in the identifier map; the daemon gets id 0" +
                             suggestion(value, ext_ids_));
    }

    // What the external-id element gives: the map's number, else the text as atoi reads it.
    static int32_t element_ext_id(const std::string &value) {
        // A result of 0 is taken as not found, and atoi then reads the leading digits: "12ab"
        // gives 12 and text without a leading number gives 0.
        int32_t id = ext_dae_id_from_str(value.c_str());
        return id ? id : std::atoi(value.c_str());
    }

    // What admission derives without the element: the map row "EXT_DAE_<TAG>", "-" as "_".
    static int32_t derived_ext_id(const std::string &tag) {
        // "my-tag" becomes "EXT_DAE_MY_TAG". Only a to z are raised, so the result does not depend
        // on the locale.
        std::string name = "EXT_DAE_" + tag;
        for (char &c : name) {
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            if (c == '-') c = '_';
        }
        return ext_dae_id_from_str(name.c_str());
    }

    // Drops a single final "d" before adding the ending: "routed" gives "route-process", "add"
    // gives "ad-process" and "cli" gives "cli-process".
    static std::string derived_alias(const std::string &tag) {
        std::string a = tag;
        if (!a.empty() && a.back() == 'd') a.pop_back();
        return a + "-process";
    }

    // Judges a finished entry. The refusals come first, and a refused entry enters no list, so it
    // cannot clash with later entries or count towards a full table.
    void close_daemon(const DaemonEntry &d) {
        if (!d.tag) {
            diags_.error(d.place, "<daemon-entry> without <name> is dropped");
            return;
        }
        if (d.tag->value.empty()) {
            diags_.error(d.tag->place, "<name> is empty");
            return;
        }
        if (d.has_products && d.products.none()) {
            diags_.error(d.place, "daemon " + quoted(d.tag->value) +
                                      " names no known product and is refused on every product");
            return;
        }
        Daemon n;
        n.tag = *d.tag;
        n.alias = d.alias ? *d.alias : Named{derived_alias(d.tag->value), d.place};
        n.alias_derived = !d.alias;
        n.constant = d.constant;
        if (d.has_products) {
            n.products = d.products;
        } else {
            for (size_t id = 0; id < kDefaultProducts; ++id) n.products.set(id);
        }
        // Either way the id may come out as 0, which check_daemon_names takes as no id at all.
        n.ext_id = d.ext_id ? element_ext_id(d.ext_id->value) : derived_ext_id(n.tag.value);
        n.ext_id_place = d.ext_id ? d.ext_id->place : d.place;
        if (n.constant) check_reserved(*n.constant);
        // Must run before the daemon joins known_daemons_, or it would clash with itself.
        check_daemon_names(n);
        count_daemon(n, d.place);
        known_daemons_.push_back(std::move(n));
    }

    void check_reserved(const Named &constant) {
        if (!ask_library_) return;
        // The probe may come back without an answer, and then nothing is said about the constant.
        ReservedAnswer r = reserved_constant(constant.value);
        if (r.known && !r.index)
            diags_.warning(constant.place,
                           "constant " + quoted(constant.value) +
                               " is not a reserved daemon constant; it does not move the daemon");
    }

    // Daemons whose products do not meet never share a table, so their names may.
    void check_daemon_names(const Daemon &n) {
        // Each kind of clash is reported once for a new daemon, against the earliest daemon that
        // has it. The loop still goes on, because another kind may clash with a later one.
        bool tag_done = false, alias_done = false, constant_done = false, ext_id_done = false;
        for (const Daemon &o : known_daemons_) {
            if ((o.products & n.products).none()) continue;
            // Tags and ui-names are compared with each other as one set of names, so a new tag may
            // also clash with an older ui-name.
            if (!tag_done && (o.tag.value == n.tag.value || o.alias.value == n.tag.value)) {
                tag_done = true;
                bool same_tag = o.tag.value == n.tag.value;
                std::string text = "daemon tag " + quoted(n.tag.value) + " is already defined at " +
                                   at_text(same_tag ? o.tag.place : o.alias.place) +
                                   (same_tag          ? ""
                                    : o.alias_derived ? " (as a derived ui-name)"
                                                      : " (as a ui-name)");
                if (!same_tag && o.alias_derived)
                    diags_.warning(n.tag.place, text);
                else
                    diags_.error(n.tag.place, text);
            }
            // An alias equal to the daemon's own tag is left out, as the test above has already
            // covered that name. Tags "routed" and "route" differ but both derive "route-process",
            // which gives a warning here.
            if (!alias_done && n.alias.value != n.tag.value &&
                (o.tag.value == n.alias.value || o.alias.value == n.alias.value)) {
                alias_done = true;
                std::string text =
                    std::string(n.alias_derived ? "derived ui-name " : "ui-name ") +
                    quoted(n.alias.value) + " is already defined at " +
                    at_text(o.tag.value == n.alias.value ? o.tag.place : o.alias.place);
                // A clash of names nobody wrote is worth a look, not a failed check.
                if (n.alias_derived || o.alias_derived)
                    diags_.warning(n.alias.place, text);
                else
                    diags_.error(n.alias.place, text);
            }
            // Daemons without an id all have 0 and must not be taken for sharing one.
            if (!ext_id_done && n.ext_id != 0 && n.ext_id == o.ext_id) {
                ext_id_done = true;
                // Lookups by number find only the first of them.
                diags_.warning(n.ext_id_place, "external id " + std::to_string(n.ext_id) +
                                                   " is already the id of daemon " +
                                                   quoted(o.tag.value) + " at " +
                                                   at_text(o.ext_id_place));
            }
            if (!constant_done && n.constant && o.constant &&
                n.constant->value == o.constant->value) {
                constant_done = true;
                diags_.error(n.constant->place, "reserved constant " + quoted(n.constant->value) +
                                                    " is already used at " +
                                                    at_text(o.constant->place));
            }
        }
    }

    void count_daemon(const Daemon &n, const Place &at) {
        ProductSet overflow;
        for (size_t id = 0; id < kProductIds; ++id)
            if (n.products.test(id) && ++per_product_[id] > DCT_MAX_DAEMONS) overflow.set(id);
        if (overflow.none() || table_full_reported_) return;
        // Reported once for all files, since from then on further daemons would repeat the same
        // message.
        table_full_reported_ = true;
        diags_.error(at, "more than " + std::to_string(DCT_MAX_DAEMONS) + " daemons on product " +
                             product_label(overflow) +
                             ": the table is full, this daemon and later ones are dropped");
    }

    // ---- require entries ----

    void open_require(const Element &e, const std::vector<Element> &stack) {
        if (!e.in_require) {
            diags_.warning(e.place,
                           "<require-entry> outside the first <require-table> is not read");
            return;
        }
        // After the full-table error the remaining entries of this file are passed over in
        // silence.
        if (require_stopped_) return;
        // The row count lasts across files but the stop flag does not, so each later file that has
        // an entry in its <require-table> reports the full table once more.
        if (rows_ >= REQUIRE_MAX) {
            require_stopped_ = true;
            diags_.error(e.place, "more than " + std::to_string(REQUIRE_MAX) +
                                      " permissions: the table is full, this entry and the rest of "
                                      "the file are not read");
            return;
        }
        if (e.empty_tag) {
            diags_.warning(e.place, "<require-entry/> is empty and defines no permission");
            return;
        }
        // Because of this return, requires_ holds at most one entry, unlike the daemon stack.
        if (!requires_.empty()) {
            diags_.warning(e.place,
                           "<require-entry> inside a <require-entry> is no entry of its own: "
                           "what it holds fills the outer one");
            return;
        }
        RequireEntry r;
        r.place = e.place;
        r.depth = stack.size();
        requires_.push_back(std::move(r));
    }

    void require_value(RequireEntry &r, const Element &e) {
        // The two flags are set before the test for text, because <configure/> counts by its
        // presence alone.
        if (e.tag == "view")
            r.view = true;
        else if (e.tag == "configure")
            r.configure = true;
        if (!e.text) return;
        std::string value = trimmed(*e.text);
        if (e.tag == "name")
            r.name = Named{value, e.place};
        else if (e.tag == "alias")
            r.alias = Named{value, e.place};
        else if (e.tag == "help")
            r.help = Named{value, e.place};
        else if (e.tag == "constant")
            r.constant = Named{value, e.place};
    }

    void close_require(const RequireEntry &r) {
        // The entry takes this row, and a configure entry takes the next one as well for its
        // control names.
        int row = rows_;
        if (!r.name) {
            // A nameless row would end the name scans before every later row.
            diags_.error(r.place, "<require-entry> without <name> is dropped");
            return;
        }
        if (!r.help) diags_.warning(r.place, "<require-entry> without <help>");
        // With N as REQUIRE_MAX, a configure entry at row N - 1 would need row N, which does not
        // exist.
        if (r.configure && row + 1 >= REQUIRE_MAX) {
            diags_.error(r.place,
                         "no room for the control row of this configure entry: it would be row " +
                             std::to_string(REQUIRE_MAX) + "; the entry stays unsplit");
            // Marks the table as full, so the next entry is met with the full-table error.
            rows_ = REQUIRE_MAX;
            return;
        }
        if (r.name) {
            if (r.name->value == "all")
                diags_.warning(r.name->place,
                               "\"all\" is the keyword for every permission; this row cannot be "
                               "selected by name");
            // A configure entry "foo" at row 4 needs "foo" for row 4 and "foo-control" for row 5,
            // so it also clashes with an entry that is itself named "foo-control".
            claim_permission(r.name->value, r.name->place, row, "permission name ");
            if (r.configure)
                claim_permission(r.name->value + "-control", r.name->place, row + 1,
                                 "control-row name ");
        }
        if (r.alias) claim_permission(r.alias->value, r.alias->place, row, "permission alias ");
        if (r.constant) check_permission_constant(r);
        // Rows and names are recorded only after the claims above, so an alias equal to the
        // entry's own name is not reported as a clash.
        rows_ += r.configure ? 2 : 1;
        if (r.name) permission_names_.push_back({r.name->value, r.name->place, row, "name"});
        if (r.name && r.configure)
            permission_names_.push_back(
                {r.name->value + "-control", r.name->place, row + 1, "name"});
        if (r.alias) permission_names_.push_back({r.alias->value, r.alias->place, row, "alias"});
    }

    // Only looks for a clash and records nothing; close_require adds the names afterwards. Names,
    // control-row names and aliases share one list, and the first holder found is the one
    // reported.
    void claim_permission(const std::string &value, const Place &at, int row, const char *what) {
        for (const PermissionName &o : permission_names_) {
            if (o.value != value || o.row == row) continue;
            diags_.error(at, what + quoted(value) + " is already defined at " + at_text(o.place) +
                                 " (the " + o.kind + " of row " + std::to_string(o.row) + ")");
            return;
        }
    }

    void check_permission_constant(const RequireEntry &r) {
        const Named &c = *r.constant;
        // Searches by the name member. REQ_SECRET without <configure> is an error, REQ_VIEW_CONFIG
        // with it is a warning, and REQ_TRACE with it passes.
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
                             " without <configure>: its view and control masks get the wrong rows");
        } else if (!known->pair && r.configure) {
            diags_.warning(c.place, "constant " + quoted(c.value) +
                                        " on a configure entry binds the control row");
        }
        for (const Named &o : permission_constants_) {
            if (o.value != c.value) continue;
            diags_.warning(c.place, "constant " + quoted(c.value) + " is already bound at " +
                                        at_text(o.place) + "; the later entry wins");
            // One message is enough, and it points at the first entry that bound the constant.
            break;
        }
        // Recorded even if it is unknown or a repeat, so a second use of an unknown constant is
        // reported as well.
        permission_constants_.push_back(c);
    }

    Diagnostics &diags_;
    const bool ask_library_;
    // Built once in the constructor, as both the known names and the candidates for suggestions.
    // The views point into the library's tables and own nothing.
    const std::vector<std::string_view> daemon_tags_, require_tags_, products_, ext_ids_;
    // open entries of the file being read, innermost last
    std::vector<DaemonEntry> daemons_;
    std::vector<RequireEntry> requires_;
    bool require_stopped_ = false;
    // what the files read so far have put into the two tables
    std::vector<Daemon> known_daemons_;
    // Accepted daemons by product id, over all files.
    size_t per_product_[kProductIds] = {};
    bool table_full_reported_ = false;
    // The next free row. It stays within 0 to REQUIRE_MAX, as a configure entry adds two only when
    // both rows fit.
    int rows_ = 0;
    std::vector<PermissionName> permission_names_;
    std::vector<Named> permission_constants_;
};

// The rules keep a reference to diags_, which the class declares before rules_, so it is built
// first and destroyed last.
Checker::Checker(bool ask_library)
    : rules_(std::make_unique<DefinitionRules>(diags_, ask_library)) {}
// Defined here because the header only declares DefinitionRules, and unique_ptr needs the complete
// type to delete it.
Checker::~Checker() = default;

// Call it in load order: a clash is reported at the file checked later.
void Checker::check_file(const std::string &path) {
    check([&] { return walk_definition_file(path, *rules_, diags_); }, path);
}

// The name serves only as the place in messages.
void Checker::check_text(const std::string &name, std::string_view text) {
    check([&] { return walk_definition_text(name, text, *rules_, diags_); }, name);
}

// Common path of files and texts. The message count is taken before the walk, so the sort at the
// end touches this file's messages alone and files stay in the order they were checked.
template <class Walker>
void Checker::check(Walker walk, const std::string &name) {
    ++files_;
    size_t first = diags_.list().size();
    rules_->begin_file();
    WalkResult r = walk();
    // A file that could not be opened is left out, since a missing table would say nothing about
    // it.
    if (r.opened && !r.daemons_found && !r.require_found)
        diags_.warning({name, 0, 0},
                       "no <daemon-table> or <require-table>: nothing is read from this file");
    diags_.sort_from(first);
}

// Counts the file although it is never walked; line and column 0 stand for the file as a whole.
void Checker::report_unreadable(const std::string &path, const std::string &why) {
    ++files_;
    diags_.error({path, 0, 0}, why);
}

}  // namespace dctl
