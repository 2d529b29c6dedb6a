#include "daemon_rules.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "daemon/admission_rules.h"
#include "reserved_probe.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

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

// What admission derives without the element.
std::string derived_alias(const std::string &tag) {
    const std::unique_ptr<char, decltype(&std::free)> alias(vorex::daemon::derived_alias(tag.c_str()), &std::free);
    if (!alias) throw std::bad_alloc();
    return alias.get();
}

}  // namespace

DaemonRules::DaemonRules(Diagnostics &diags, bool ask_library)
    : diags_(diags),
      ask_library_(ask_library),
      tags_(map_tags(daemon_field_map)),
      products_(product_names()),
      ext_ids_(ext_id_names()) {}

void DaemonRules::element_open(const Element &e, const std::vector<Element> &stack) {
    if (e.tag != "daemon-entry") {
        if (e.in_daemons && !open_.empty() && unknown_element(tags_, e, stack))
            diags_.warning(e.place, "unknown element " + tag_text(e.tag) +
                                        " in <daemon-entry> is ignored" + suggestion(e.tag, tags_));
        return;
    }
    if (!e.in_daemons) {
        diags_.warning(e.place, "<daemon-entry> outside the first <daemon-table> is not read");
        return;
    }
    if (e.empty_tag) {
        diags_.warning(e.place, "<daemon-entry/> is empty and defines no daemon");
        return;
    }
    Entry d;
    d.place = e.place;
    d.depth = stack.size();
    open_.push_back(std::move(d));
}

void DaemonRules::element_close(const Element &e, const std::vector<Element> &stack) {
    if (!e.in_daemons || open_.empty()) return;
    if (e.tag == "daemon-entry" && !e.empty_tag && stack.size() == open_.back().depth) {
        close_entry(open_.back());
        open_.pop_back();
    } else {
        value(open_.back(), e);
    }
}

void DaemonRules::value(Entry &d, const Element &e) {
    if (!e.text) return;  // the value parsers store nothing without text
    std::string text = trimmed(*e.text);
    if (e.tag == "name") {
        d.tag = Named{text, e.place};
    } else if (e.tag == "ui-name") {
        d.alias = Named{text, e.place};
    } else if (e.tag == "constant") {
        d.constant = Named{text, e.place};
    } else if (e.tag == "external-id") {
        check_ext_id(text, e.place);
        d.ext_id = Named{text, e.place};
    } else if (e.tag == "product") {
        d.has_products = true;
        d.products |= product_list(*e.text, e.place);
    } else if (e.tag == "init-product") {
        product_list(*e.text, e.place);
    }
}

// Tokens as the product-list parser cuts them: at every blank and comma.
DaemonRules::ProductSet DaemonRules::product_list(const std::string &text, const Place &at) {
    ProductSet set;
    std::string_view rest = text;
    for (;;) {
        size_t cut = rest.find_first_of(" ,");
        std::string token = trimmed(rest.substr(0, cut));
        if (!token.empty()) {
            if (const product_info_t *p = product_info_by_name_or_desc(token.c_str())) {
                if (p->id < kProductIds) set.set(p->id);
            } else {
                diags_.warning(at,
                               "unknown product " + quoted(token) + suggestion(token, products_));
            }
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return set;
}

// The parser looks the text up in the map, and reads it as a number only when that fails.
void DaemonRules::check_ext_id(const std::string &value, const Place &at) {
    if (std::ranges::find(ext_ids_, std::string_view(value)) != ext_ids_.end()) return;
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

void DaemonRules::close_entry(const Entry &d) {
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
        for (size_t id = 0; id < vorex::daemon::kDefaultProductIds; ++id) n.products.set(id);
    }
    n.ext_id = d.ext_id ? vorex::daemon::ext_id_of_text(d.ext_id->value.c_str())
                     : vorex::daemon::derived_ext_id(n.tag.value.c_str());
    n.ext_id_place = d.ext_id ? d.ext_id->place : d.place;
    if (n.constant) check_reserved(*n.constant);
    check_names(n);
    count(n, d.place);
    admitted_.push_back(std::move(n));
}

void DaemonRules::check_reserved(const Named &constant) {
    if (!ask_library_) return;
    ReservedAnswer r = reserved_constant(constant.value);
    if (r.known && !r.index)
        diags_.warning(constant.place,
                       "constant " + quoted(constant.value) +
                           " is not a reserved daemon constant; it does not move the daemon");
}

// Daemons whose products do not meet never share a table, so their names may.
void DaemonRules::check_names(const Daemon &n) {
    bool tag_done = false, alias_done = false, constant_done = false, ext_id_done = false;
    for (const Daemon &o : admitted_) {
        if ((o.products & n.products).none()) continue;
        if (!tag_done && (o.tag.value == n.tag.value || o.alias.value == n.tag.value)) {
            tag_done = true;
            bool same_tag = o.tag.value == n.tag.value;
            std::string text = "daemon tag " + quoted(n.tag.value) + " is already defined at " +
                               place_text(same_tag ? o.tag.place : o.alias.place) +
                               (same_tag          ? ""
                                : o.alias_derived ? " (as a derived ui-name)"
                                                  : " (as a ui-name)");
            // A clash with a name nobody wrote is worth a look, not a failed check.
            if (!same_tag && o.alias_derived)
                diags_.warning(n.tag.place, text);
            else
                diags_.error(n.tag.place, text);
        }
        if (!alias_done && n.alias.value != n.tag.value &&
            (o.tag.value == n.alias.value || o.alias.value == n.alias.value)) {
            alias_done = true;
            std::string text =
                std::string(n.alias_derived ? "derived ui-name " : "ui-name ") +
                quoted(n.alias.value) + " is already defined at " +
                place_text(o.tag.value == n.alias.value ? o.tag.place : o.alias.place);
            if (n.alias_derived || o.alias_derived)
                diags_.warning(n.alias.place, text);
            else
                diags_.error(n.alias.place, text);
        }
        if (!ext_id_done && n.ext_id != 0 && n.ext_id == o.ext_id) {
            ext_id_done = true;
            // Lookups by number find only the first of them.
            diags_.warning(n.ext_id_place, "external id " + std::to_string(n.ext_id) +
                                               " is already the id of daemon " +
                                               quoted(o.tag.value) + " at " +
                                               place_text(o.ext_id_place));
        }
        if (!constant_done && n.constant && o.constant && n.constant->value == o.constant->value) {
            constant_done = true;
            diags_.error(n.constant->place, "reserved constant " + quoted(n.constant->value) +
                                                " is already used at " +
                                                place_text(o.constant->place));
        }
    }
}

void DaemonRules::count(const Daemon &n, const Place &at) {
    ProductSet overflow;
    for (size_t id = 0; id < kProductIds; ++id)
        if (n.products.test(id) && ++per_product_[id] > DCT_MAX_DAEMONS) overflow.set(id);
    if (overflow.none() || full_reported_) return;
    full_reported_ = true;
    diags_.error(at, "more than " + std::to_string(DCT_MAX_DAEMONS) + " daemons on product " +
                         product_label(overflow) +
                         ": the table is full, this daemon and later ones are dropped");
}

// A product of the set by name, for messages; a bare id when none has one.
std::string DaemonRules::product_label(const ProductSet &set) const {
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->id < kProductIds && set.test(p->id) && p->name) return p->name;
    for (size_t id = 0; id < kProductIds; ++id)
        if (set.test(id)) return "id " + std::to_string(id);
    return "?";
}

}  // namespace dctl
