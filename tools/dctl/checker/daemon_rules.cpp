/*
 * Follows the daemon entries of definition files element by element and reports what the library
 * would drop, refuse or misread. element_open() pushes each entry of the daemon table on a stack
 * of open entries, and element_close() checks each value and stores it in the innermost one. When
 * an entry closes, close_entry() records its definition, compares its names, ids and constant with
 * the daemons admitted before it, and then admits it. begin_file() has to run before each file: it
 * resets the open entries and file defaults, while the admitted daemons, their indexes and the
 * product counts carry over, so clashes between files are found.
 */
#include "checker/daemon_rules.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

#include "checker/reserved_probe.h"
#include "daemon/admission_rules.h"
#include "vorex/platform/product.h"
#include "vorex/platform/xml.h"

namespace dctl {

namespace {

// The views point at the product table's own strings, so the table must outlive the list. A row
// without a name is passed over, and only a null row ends the walk.
std::vector<std::string_view> product_names() {
    std::vector<std::string_view> names;
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->name) names.emplace_back(p->name);
    return names;
}

// Here a null name marks the end of the map, unlike the product table, where a nameless row is
// merely skipped.
std::vector<std::string_view> ext_id_names() {
    std::vector<std::string_view> names;
    for (const ext_id_map_t *row = vorex_ext_id_map; row->name; ++row)
        names.emplace_back(row->name);
    return names;
}

// The running product as its name, or its number when the product service knows none.
std::string model_name(uint32_t model) {
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->id == model && p->name) return p->name;
    return "model " + std::to_string(model);
}

// What admission derives without the element.
std::string derived_alias(const std::string &tag) {
    // The library hands back a C string that the caller owns. The unique_ptr releases it with
    // free() after the return value has been copied, and also when that copy throws.
    const std::unique_ptr<char, decltype(&std::free)> alias(
        vorex::daemon::derived_alias(tag.c_str()), &std::free);
    if (!alias) throw std::bad_alloc();
    return alias.get();
}

}  // namespace

// The handler of "restart" is looked up once and kept, so that other elements can be recognised by
// comparing handler pointers instead of tags. The name lists serve as candidates for suggested
// spellings, and ext_ids_ also decides whether an external id is in the map.
DaemonRules::DaemonRules(Diagnostics &diags, bool ask_library)
    : diags_(diags),
      ask_library_(ask_library),
      tags_(map_tags(daemon_field_map)),
      products_(product_names()),
      ext_ids_(ext_id_names()),
      visibility_handler_(closing_handler(daemon_field_map, "restart")),
      model_(product_model_or_base_model()),
      defaults_(file_default_tags().size()) {}

// Only state that belongs to one file is cleared here. The default slots are reset one by one
// instead of cleared, because defaults_ must keep one slot for each entry of file_default_tags().
void DaemonRules::begin_file() {
    open_.clear();
    holding_.clear();
    first_entry_.reset();
    for (std::optional<Named> &d : defaults_) d.reset();
}

namespace {

constexpr std::string_view kGroup = "init-passthru";
constexpr int32_t kAttributeWords = 41;  // as many words as the library looks at

bool is_member(std::string_view tag) { return tag == "init-line" || tag == "init-product"; }

}  // namespace

// The group element counts as known by its tag, so it is accepted even when the field map gives no
// closing handler for it.
bool DaemonRules::known(std::string_view tag, field_handler_t handler) const {
    return handler != nullptr || tag == kGroup;
}

// The elements whose value is a word of their attributes, not their text.
bool DaemonRules::reads_attributes(field_handler_t handler) const {
    // The null test comes first because a tag that is not in the map has a null handler, which
    // must not pass for the visibility handler should that one be null too.
    return handler != nullptr && handler == visibility_handler_;
}

// The stack holds the elements around e and not e itself, so it has the same size when an element
// opens and when it closes. An entry directly inside a root table gets depth 1, and its direct
// children are seen with a stack of 2.
void DaemonRules::element_open(const Element &e, const std::vector<Element> &stack) {
    if (e.tag == "daemon-entry") {
        if (!e.in_daemons) {
            // In the permission table the entries inside it are read all the same.
            if (e.in_require)
                diags_.warning(Kind::kUnreadSection, e.place, "<daemon-entry> in the <require-table> defines no daemon");
            else if (!inside_entry(stack, "require-entry"))
                diags_.warning(
                    Kind::kUnreadSection, e.place,
                    "<daemon-entry> outside the daemon table that the library reads is not read");
            return;
        }
        // An empty entry is not pushed, and element_close() skips it by the same flag. Both tests
        // must agree, or the close would pop an entry that is still open.
        if (e.empty_tag) {
            diags_.warning(Kind::kEmptyEntry, e.place,
                           "<daemon-entry/> is empty and defines no daemon");
            return;
        }
        if (!open_.empty())
            diags_.error(Kind::kNestedEntry, e.place,
                         "<daemon-entry> inside the <daemon-entry> at " +
                             place_text(open_.back().place) +
                             ": the library reads it as a daemon of its own, and what "
                             "follows it fills the outer entry again");
        // The outer entry stays below on open_. Values go to open_.back(), so they fill the inner
        // entry until it closes and the outer one again after that.
        Entry d;
        d.place = e.place;
        d.depth = stack.size();
        open_.push_back(std::move(d));
        return;
    }
    // The group is recorded when it opens, not when it closes, so that the lines and products
    // inside it, which close first, already find it as the last group of the entry.
    if (e.in_daemons && e.tag == kGroup && !e.empty_tag) {
        if (open_.empty())
            insists_.push_back(e.place);  // the group's opening handler finds no record
        else
            open_.back().groups.push_back({e.place, false, {}, {}, {}});
    }
}

void DaemonRules::element_close(const Element &e, const std::vector<Element> &stack) {
    if (!e.in_daemons) return;
    // Children close before their parent, so by the time an element closes, its place is in
    // holding_ exactly when something inside it closed. The tests below use this to tell a holder
    // from a plain element.
    if (!stack.empty()) holding_.push_back(stack.back().place);
    if (e.tag == "daemon-table") return;
    if (e.tag == "daemon-entry") {
        if (e.empty_tag || open_.empty() || stack.size() != open_.back().depth) return;
        // Dropping has to come before close_entry(), which copies the groups with their dropped
        // marks into the definition.
        drop_groups(open_.back());  // the library prunes at the entry's close as well
        close_entry(open_.back());
        open_.pop_back();
        // This is the first entry to close, so with nested entries it is the inner one.
        // file_default() uses it to tell whether a default comes too late for some entry.
        if (!first_entry_) first_entry_ = e.place;
        return;
    }
    // The field map is looked up once per element; the handler tells what the element is.
    const field_handler_t handler = closing_handler(daemon_field_map, e.tag);
    // This handler marks the per-file defaults. The slot is the tag's position in
    // file_default_tags(), so that list must name every tag that the field map gives this handler;
    // otherwise the index would be one past the last slot of defaults_.
    if (handler == parse_gstring) {
        const auto &tags = file_default_tags();
        file_default(e, size_t(std::ranges::find(tags, e.tag) - tags.begin()));
        return;
    }
    const bool is_known = known(e.tag, handler);
    if (open_.empty()) {
        if (is_member(e.tag)) insists_.push_back(e.place);  // its handler finds no record
        // A table inside the table is read as part of it (its close row does nothing).
        bool outermost = true;
        for (auto s = stack.rbegin(); s != stack.rend() && s->in_daemons; ++s)
            if (s->tag != "daemon-table" && known(s->tag, closing_handler(daemon_field_map, s->tag)))
                outermost = false;
        if (outermost && (is_known || (e.tag != "require-table" && !inside_entry(stack, "require-entry"))))
            report_outside_entries(diags_, e, is_known,
                                   std::ranges::find(holding_, e.place) != holding_.end(), "daemon-table",
                                   "daemon-entry", "daemon", tags_);
        return;
    }
    Entry &d = open_.back();
    if (is_known) {
        // The value is stored in the entry however deep the element sits, as the library does. The
        // returned text is empty when nothing was stored, and then there is nothing to hold
        // against an element around it.
        std::string effect = value(d, e, handler);
        if (auto h = holder_of(stack, d.depth, kGroup, is_member(e.tag))) {
            // The effect is only noted here. The element around it is still open, and
            // report_holder() lists all its effects in one message when it closes.
            if (!effect.empty()) note_effect(d.holders, stack[*h], effect);
        } else if (is_member(e.tag) && stack.size() == d.depth + 1) {
            group_member(d, e);
        }
    }
    if (at_holder_level(stack, d.depth, kGroup))
        report_holder(d, e, handler, is_known);
    else if (!is_known && e.tag != "require-entry" &&
             std::ranges::find(holding_, e.place) == holding_.end())
        suggest(diags_.warning(Kind::kUnknownElement, e.place,
                               "unknown element " + tag_text(e.tag) + " in " +
                                   tag_text(stack.back().tag) + " is ignored"),
                Fix::Where::kTagName, e.tag, tags_);
}

// An element with elements inside it that the reader hands to the entry.
void DaemonRules::report_holder(Entry &d, const Element &e, field_handler_t handler,
                                bool is_known) {
    std::optional<Holder> h = take_holder(d.holders, e.place);
    // Without a record, nothing inside the element reached the entry. A known element has then
    // been dealt with by value(), so only an unknown tag is left to warn about.
    if (!h) {
        if (!is_known && e.tag != "require-entry")
            suggest(diags_.warning(
                        Kind::kUnknownElement, e.place,
                        "unknown element " + tag_text(e.tag) + " in <daemon-entry> is ignored"),
                    Fix::Where::kTagName, e.tag, tags_);
        return;
    }
    std::string what = e.tag == "require-entry"
                           ? "<require-entry> inside <daemon-entry> defines no permission"
                       : is_known ? tag_text(e.tag) + " holds elements"
                                  : "unknown element " + tag_text(e.tag) + " in <daemon-entry>";
    std::string own;
    // A known element that holds others is still read for its own text. With <name> around another
    // element, only blanks may be left, and value() has then set the tag to the empty text. Flags,
    // attribute elements and groups are left out because their text is not stored as a value.
    if (is_known && e.text && trimmed(*e.text).empty() && handler != parse_flags &&
        !reads_attributes(handler) && e.tag != kGroup)
        own = "; " + tag_text(e.tag) + " itself is read as the empty text";
    diags_.error(Kind::kMisreadElement, e.place,
                 what + ": the library reads what it holds into the daemon entry: " +
                     joined(h->effects) + own);
}

namespace {

// The group that lines and products outside every group go to: the library's
// last, which is the last one written that is not dropped.
PassthruGroup *last_kept(std::vector<PassthruGroup> &groups) {
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        if (!g->dropped) return &*g;
    return nullptr;
}

}  // namespace

// An init-line or init-product written in the entry itself, outside any group.
void DaemonRules::group_member(Entry &d, const Element &e) {
    // Without text value() stored nothing, so there is no misplaced line or product to report.
    if (!e.text) return;
    const char *does = e.tag == "init-line" ? "appends it to" : "adds its products to";
    // No group is added or dropped between value() and this call, so this is the same group that
    // value() put the text into.
    if (const PassthruGroup *g = last_kept(d.groups))
        diags_.warning(Kind::kOutsideGroup, e.place,
                       tag_text(e.tag) + " outside <init-passthru>: the library " + does +
                           " the last group before it that it keeps (opened at " +
                           place_text(g->place) + ")");
    else if (!d.groups.empty())
        diags_.error(Kind::kOutsideGroup, e.place,
                     tag_text(e.tag) + " outside <init-passthru>, after groups that " +
                         model_name(model_) + " drops: the library drops it");
    else
        diags_.error(Kind::kOutsideGroup, e.place,
                     tag_text(e.tag) +
                         " outside <init-passthru>, with no group before it in the "
                         "entry: the library drops it");
}

// The name lists that the library writes part names with blanks, so a tag or
// ui-name with a blank or a tab reads there as two.
void DaemonRules::check_list_name(const Named &n, const char *what) {
    size_t cut = n.value.find_first_of(" \t");
    if (cut == std::string::npos) return;
    diags_.warning(Kind::kNameWithBlank, n.place, std::string(what) + " " + quoted(n.value) + " holds " +
                                (n.value[cut] == ' ' ? "a blank" : "a tab") +
                                ": the name lists that the library writes part names at blanks, "
                                "and readers of them at either, so it reads there as two names");
}

// As the library prunes when a group or the entry closes: every group of the
// entry that names products without the running one.
void DaemonRules::drop_groups(Entry &d) const {
    for (PassthruGroup &g : d.groups) {
        uint8_t bitmap[DCT_PRODUCT_BITMAP_SIZE] = {};
        // Product ids become bits of a byte array, lowest bit first: id 10 sets bit 2 of byte 1,
        // which is the value 4. The bitmap must have room for every id that the set can hold.
        for (size_t id = 0; id < g.products.size(); ++id)
            if (g.products.test(id)) bitmap[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
        // A group without init-product passes null and not an all-zero bitmap. That keeps "names
        // no products" apart from "names only products that are unknown".
        if (!vorex::daemon::passthru_group_kept(g.names_products ? bitmap : nullptr, model_))
            g.dropped = true;
    }
}

// A per-file default reaches the entries that end after it, from wherever it stands.
void DaemonRules::file_default(const Element &e, size_t which) {
    // An element without text leaves an earlier default in force.
    if (!e.text) return;
    Named value{trimmed(*e.text), e.place};
    // A reference to the slot, so the messages below still see the old value and its place. The
    // new value is stored only at the end, after they are built.
    std::optional<Named> &before = defaults_[which];
    if (before)
        diags_.warning(Kind::kFileDefault, e.place,
                       tag_text(e.tag) + " again: it replaces the one at " +
                           place_text(before->place) + " for the entries that end after it");
    else if (first_entry_ || !open_.empty())
        diags_.warning(Kind::kFileDefault, e.place,
                       tag_text(e.tag) + " after the first <daemon-entry> (at " +
                           place_text(first_entry_ ? *first_entry_ : open_.front().place) +
                           "): the library gives it only to the entries that end after it");
    // The folder and the tag are joined without a slash between them: "/opt/bin" would run
    // "/opt/bintstd". The fix turns "opt/bin" into "/opt/bin/". An empty value is warned about too
    // but gets no fix, as no folder can be told from it.
    if (e.tag == "default-binary-path" &&
        (!value.value.starts_with('/') || !value.value.ends_with('/'))) {
        Diagnostic &d = diags_.warning(Kind::kFileDefault, e.place,
                                       "<default-binary-path> " + quoted(value.value) +
                                           " is put right before the tag: a daemon \"tstd\" without "
                                           "<binary> runs " +
                                           quoted(value.value + "tstd"));
        // The folder as it is meant: from the top, with its final slash.
        if (!value.value.empty())
            d.fix = Fix{Fix::Where::kText, value.value,
                        (value.value.starts_with('/') ? "" : "/") + value.value +
                            (value.value.ends_with('/') ? "" : "/")};
    }
    before = std::move(value);
}

// The value of a known element, checked; what it sets in the entry, for a holder's message.
std::string DaemonRules::value(Entry &d, const Element &e, field_handler_t handler) {
    if (handler == parse_flags) {
        warn_of_flag_words(diags_, e);
        return tag_text(e.tag);
    }
    if (reads_attributes(handler)) {
        int32_t read = visibility(e);
        if (e.text && !trimmed(*e.text).empty())
            diags_.warning(Kind::kFlagWords, e.place, tag_text(e.tag) + " with the text " + quoted(trimmed(*e.text)) +
                                        ": the library does not read it, and reads " +
                                        tag_text(e.tag) + " as " + visibility_word(read));
        return tag_text(e.tag);
    }
    if (e.tag == kGroup) {
        // This runs when a group closes and its products are complete. Lines that follow in the
        // entry then go to the last group still kept, not to one just dropped.
        drop_groups(d);
        return "<init-passthru> (a group of the entry)";
    }
    if (!e.text) return {};  // the value parsers store nothing without text
    std::string text = trimmed(*e.text);
    std::string effect = tag_text(e.tag) + " " + quoted(text);
    if (e.tag == "name") {
        d.tag = Named{text, e.place};
        check_list_name(*d.tag, "daemon tag");
    } else if (e.tag == "ui-name") {
        if (text.empty())
            diags_.warning(Kind::kEmptyUiName, e.place,
                           "<ui-name> is empty: the daemon's ui-name is the empty text");
        d.alias = Named{text, e.place};
        check_list_name(*d.alias, "ui-name");
    } else if (e.tag == "constant") {
        d.constant = Named{text, e.place};
    } else if (e.tag == "external-id") {
        // Both the flag and the value are overwritten, so a later readable external-id also clears
        // the complaint about an earlier one. The error waits for close_entry(), where the tag is
        // known whatever the order of the elements.
        d.ext_id_unread = !check_ext_id(text, e.place);
        d.ext_id = Named{text, e.place};
    } else if (e.tag == "product") {
        ProductList list = product_list(*e.text, e.place);
        // Set even when no token names a known product. close_entry() needs the difference: an
        // entry without products gets the default ones, and one with only unknown products is
        // refused.
        d.has_products = true;
        d.products |= list.set;
        d.named.insert(d.named.end(), list.named.begin(), list.named.end());
        d.unknown.insert(d.unknown.end(), list.unknown.begin(), list.unknown.end());
    } else if (e.tag == "init-product" || e.tag == "init-line") {
        PassthruGroup *target = last_kept(d.groups);
        // No group is left to take it, so nothing is stored and no effect is returned. For a
        // member written directly in the entry, group_member() reports the loss.
        if (!target) return {};
        PassthruGroup &g = *target;
        if (e.tag == "init-product") {
            ProductList list = product_list(*e.text, e.place);
            g.products |= list.set;
            g.names_products = true;
            g.products_named.insert(g.products_named.end(), list.named.begin(), list.named.end());
        } else {
            g.lines.push_back(text);
        }
    } else if (e.tag == "pid") {
        number(e, *e.text);
    } else if (e.tag == "binary") {
        if (!text.starts_with('/'))
            diags_.warning(Kind::kRelativeBinary, e.place,
                           "<binary> " + quoted(text) +
                               " is not an absolute path: the library keeps it as "
                               "written, and it is found from the supervisor's "
                               "working directory");
    }
    return effect;
}

// Only the words "hidden" and "exclude" mean anything; the last of them wins,
// none gives yes. In key="value" either side may be the word (type="hidden",
// hidden="1"); a word or pair with neither is reported, and so is a value on
// the word itself, which the library never reads (hidden="0" is hidden).
// Gives what the library reads the element as.
int32_t DaemonRules::visibility(const Element &e) {
    if (!e.attrs) return 1;
    const std::string &raw = *e.attrs;
    // The parser cuts its buffer up in place and the words point into it. The raw text stays
    // whole, so a word's offset in the copy can be used to look up the quotes and equal signs
    // around it in the original.
    std::string copy = raw;
    char *words[kAttributeWords] = {};
    int32_t n = xml_parse_attributes(words, kAttributeWords, copy.data());
    auto meaningful = [](std::string_view w) { return w == "hidden" || w == "exclude"; };
    // Whether the word starting at this offset of the raw text is followed by "=".
    auto keyed = [&](size_t at) {
        bool quoted_word = at > 0 && (raw[at - 1] == '"' || raw[at - 1] == '\'');
        size_t end = quoted_word ? raw.find(raw[at - 1], at) : raw.find_first_of(" \t\r\n=", at);
        if (end == std::string::npos) return false;
        if (quoted_word) ++end;
        end = raw.find_first_not_of(" \t\r\n", end);
        return end != std::string::npos && raw[end] == '=';
    };
    int32_t result = 1;
    std::vector<std::string> strays, valued;
    for (int32_t i = 0; i < n; ++i) {
        std::string_view w = words[i];
        if (w == "hidden") result = 0;
        if (w == "exclude") result = 2;
        // A key needs a word after it to be a pair. With "=" as the last thing in the text there
        // is none, and the key is judged as a single word.
        bool pair = i + 1 < n && keyed(size_t(words[i] - copy.data()));
        std::string_view value = pair ? std::string_view(words[i + 1]) : std::string_view();
        if (pair) {
            // The value is looked at after the key and overrides it: hidden="exclude" sets 0 and
            // then 2. Since the value is itself one of the two words, it is not reported as
            // unread.
            if (value == "hidden") result = 0;
            if (value == "exclude") result = 2;
            // Steps over the value, which would otherwise be judged again as a word of its own.
            ++i;
        }
        if (pair && meaningful(w) && !value.empty() && !meaningful(value))
            valued.push_back("the word " + quoted(w) + " and not its value " + quoted(value));
        if (meaningful(w) || (pair && meaningful(value))) continue;
        // For a pair the value is named, being the part that most likely was meant: type="x"
        // reports x, while type="" reports type.
        strays.emplace_back(pair && !value.empty() ? std::string(value) : std::string(w));
    }
    // Reported after the loop because a later word can still change the result that the message
    // quotes.
    for (const std::string &v : valued)
        diags_.warning(Kind::kFlagWords, e.place, tag_text(e.tag + " " + trimmed(raw)) + ": the library reads " + v +
                                    ", and reads " + tag_text(e.tag) + " as " +
                                    visibility_word(result));
    static const std::vector<std::string_view> kWords = {"hidden", "exclude"};
    for (const std::string &w : strays) {
        Diagnostic &d = diags_.error(Kind::kAttributeWord, e.place,
                                     "attribute word " + quoted(w) + " of " + tag_text(e.tag) +
                                         " is neither \"hidden\" nor \"exclude\": the library "
                                         "ignores it and reads " +
                                         tag_text(e.tag) + " as " + visibility_word(result));
        suggest(d, Fix::Where::kAttribute, w, kWords);
        // A word near neither is a stray: the fix takes it out.
        if (!d.fix) d.fix = Fix{Fix::Where::kAttribute, w, ""};
    }
    return result;
}

// As the reader reads a number: strtol on the text, kept to its low 32 bits.
void DaemonRules::number(const Element &e, const std::string &text) {
    // strtol sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be taken for one of this number.
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    bool range = errno == ERANGE;
    auto read = int32_t(v);
    std::string rest = trimmed(std::string_view(end));
    std::string shown = tag_text(e.tag) + " " + quoted(trimmed(text));
    if (end == text.c_str())
        diags_.error(Kind::kBadNumber, e.place,
                     shown + " is not a number: the library reads it as 0");
    else if (range || int64_t(read) != v)
        diags_.error(
            Kind::kBadNumber, e.place,
            shown + " does not fit in 32 bits: the library reads it as " + std::to_string(read));
    else if (!rest.empty())
        diags_.warning(Kind::kBadNumber, e.place,
                       shown + " is read as the number " + std::to_string(read));
}

// Tokens as the product-list parser cuts them: at every blank and comma.
DaemonRules::ProductList DaemonRules::product_list(const std::string &text, const Place &at) {
    ProductList list;
    std::string_view rest = text;
    for (;;) {
        // Two separators in a row give an empty token, which is skipped: "a, b" yields "a", "" and
        // "b". A tab or line break inside the text does not cut; trimmed() takes it off only at a
        // token's ends.
        size_t cut = rest.find_first_of(" ,");
        std::string token = trimmed(rest.substr(0, cut));
        if (!token.empty()) {
            const product_info_t *p = product_info_by_name_or_desc(token.c_str());
            // Every token goes into the named list, known or not, so the definition keeps what was
            // written. Only known products with an id below kProductIds set a bit.
            list.named.push_back(token);
            if (p) {
                if (p->id < kProductIds) list.set.set(p->id);
            } else {
                list.unknown.push_back(token);
                suggest(
                    diags_.warning(Kind::kUnknownProduct, at,
                                   "unknown product " + quoted(token) + ": the library skips it"),
                    Fix::Where::kText, token, products_);
            }
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return list;
}

// The parser looks the text up in the map, and reads it as a number only when that fails.
bool DaemonRules::check_ext_id(const std::string &value, const Place &at) {
    if (std::ranges::find(ext_ids_, std::string_view(value)) != ext_ids_.end()) return true;
    const int32_t id = vorex::daemon::ext_id_of_text(value.c_str());
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    const bool digits = end != value.c_str();
    if (digits && (errno == ERANGE || int64_t(id) != v)) {
        diags_.error(Kind::kBadNumber, at,
                     "external id " + quoted(value) +
                         " does not fit in 32 bits: the library reads it as " + std::to_string(id));
        return true;
    }
    if (digits && *end == '\0') return true;
    if (digits) {
        diags_.warning(
            Kind::kBadNumber, at,
            "external id " + quoted(value) + " is read as the number " + std::to_string(id));
        return true;
    }
    return false;  // reported when the entry ends, with what the daemon gets instead
}

void DaemonRules::close_entry(const Entry &d) {
    if (!d.tag) {
        // The entry ends here: it is not listed as a definition, takes no place in a product's
        // count and cannot clash with later ones. An empty name is different: it is reported below
        // and the entry goes on.
        diags_.error(Kind::kNamelessEntry, d.place, "<daemon-entry> without <name> is dropped");
        return;
    }
    if (d.tag->value.empty())
        diags_.error(Kind::kNamelessEntry, d.tag->place,
                     "<name> is empty: the library takes a daemon with an empty tag");
    if (d.ext_id_unread) {
        const int32_t derived = vorex::daemon::derived_ext_id(d.tag->value.c_str());
        suggest(diags_.error(Kind::kUnknownExtId, d.ext_id->place,
                             "external id " + quoted(d.ext_id->value) +
                                 " is neither in the identifier map nor a number: the "
                                 "library reads it as 0, and the daemon gets " +
                                 (derived ? "the id of its tag, " + std::to_string(derived)
                                          : std::string("id 0, the id of no daemon"))),
                Fix::Where::kText, d.ext_id->value, ext_ids_);
    }
    DaemonDefinition def;
    def.tag = d.tag->value;
    def.place = d.tag->place;
    def.entry = d.place;
    def.constant = d.constant ? d.constant->value : std::string();
    def.names_products = d.has_products;
    def.products_named = d.named;
    def.products_unknown = d.unknown;
    // An entry that names no product runs on the default ones.
    ProductSet products = d.has_products ? d.products : ProductSet{};
    if (!d.has_products)
        for (size_t id = 0; id < vorex::daemon::kDefaultProductIds; ++id) products.set(id);
    def.products = products;
    // These are the defaults in force when the entry ends, which is why a default written inside
    // it or just before its close still reaches it.
    for (size_t i = 0; i < defaults_.size(); ++i)
        if (defaults_[i])
            def.defaults.emplace_back(std::string(file_default_tags()[i]), *defaults_[i]);
    def.groups = d.groups;
    // Recorded before the refusal below, because the list of definitions also covers daemons that
    // are not admitted.
    defined_.push_back(def);
    // Also true for a <product> that holds nothing but blanks or commas. The daemon is not
    // admitted, so its names stay free for others.
    if (d.has_products && d.products.none()) {
        diags_.error(Kind::kNoKnownProduct, d.place,
                     "daemon " + quoted(d.tag->value) +
                         " names no known product and is refused on every product");
        return;
    }
    Daemon n;
    n.tag = *d.tag;
    // A derived ui-name has no element of its own, so messages about it point at the entry.
    // alias_derived is kept because a clash with such a name is treated more mildly.
    n.alias = d.alias ? *d.alias : Named{derived_alias(d.tag->value), d.place};
    n.alias_derived = !d.alias;
    n.constant = d.constant;
    n.products = products;
    n.ext_id = d.ext_id ? vorex::daemon::ext_id_of_text(d.ext_id->value.c_str())
                        : vorex::daemon::derived_ext_id(n.tag.value.c_str());
    n.ext_id_place = d.ext_id ? d.ext_id->place : d.place;
    if (n.constant) check_reserved(*n.constant);
    // Must come before admit(), or the daemon would be found in the indexes and clash with itself.
    check_names(n);
    count(n, d.place);
    admit(std::move(n));
}

void DaemonRules::check_reserved(const Named &constant) {
    if (!ask_library_) return;
    ReservedAnswer r = reserved_constant(constant.value);
    // An answer that is not known claims nothing. Only a known answer with index 0 means that the
    // library does not reserve the constant.
    if (r.known && !r.index)
        diags_.warning(Kind::kUnreservedConstant, constant.place,
                       "constant " + quoted(constant.value) +
                           " is not a reserved daemon constant; it does not move the daemon");
}

// Daemons whose products do not meet never share a table, so their names may.
// Each clash is with the first admitted daemon that has the name and meets the
// products; the indexes keep a tree of thousands of daemons from being linear
// per daemon.
void DaemonRules::check_names(const Daemon &n) {
    // The lists hold positions in admitted_ in rising order, so the first hit is the earliest
    // daemon. Positions stay valid when the vector grows, but the returned pointer does not and is
    // used only within this check.
    auto first = [&](const std::vector<size_t> *ids) -> const Daemon * {
        if (ids)
            for (size_t i : *ids)
                if ((admitted_[i].products & n.products).any()) return &admitted_[i];
        return nullptr;
    };
    auto named = [&](const std::string &name) {
        auto it = by_name_.find(name);
        return it == by_name_.end() ? nullptr : &it->second;
    };
    // by_name_ holds tags and ui-names together, so a tag can clash with another daemon's ui-name.
    // The message then points at whichever of the two was matched.
    if (const Daemon *o = first(named(n.tag.value))) {
        bool same_tag = o->tag.value == n.tag.value;
        std::string text = "daemon tag " + quoted(n.tag.value) + " is already defined at " +
                           place_text(same_tag ? o->tag.place : o->alias.place) +
                           (same_tag           ? ""
                            : o->alias_derived ? " (as a derived ui-name)"
                                               : " (as a ui-name)");
        // A clash with a name nobody wrote is worth a look, not a failed check.
        if (!same_tag && o->alias_derived) {
            diags_.warning(Kind::kDuplicateTag, n.tag.place, text);
        } else {
            Diagnostic &d = diags_.error(Kind::kDuplicateTag, n.tag.place, text);
            if (same_tag) {
                d.damage = Damage::kClash;
                d.subject = n.tag.value;
                d.related = o->tag.place;
            }
        }
    }
    // When both names are equal, the tag check above has already covered the clash, and a second
    // message would repeat it.
    if (n.alias.value != n.tag.value)
        if (const Daemon *o = first(named(n.alias.value))) {
            std::string text =
                std::string(n.alias_derived ? "derived ui-name " : "ui-name ") +
                quoted(n.alias.value) + " is already defined at " +
                place_text(o->tag.value == n.alias.value ? o->tag.place : o->alias.place);
            if (n.alias_derived || o->alias_derived)
                diags_.warning(Kind::kDuplicateAlias, n.alias.place, text);
            else
                diags_.error(Kind::kDuplicateAlias, n.alias.place, text);
        }
    // An id of 0 stands for no daemon, so any number of daemons may have it. admit() leaves it out
    // of the index for the same reason.
    if (n.ext_id != 0) {
        auto it = by_ext_id_.find(n.ext_id);
        // Lookups by number find only the first of them.
        if (const Daemon *o = first(it == by_ext_id_.end() ? nullptr : &it->second))
            diags_.warning(Kind::kDuplicateExtId, n.ext_id_place, "external id " + std::to_string(n.ext_id) +
                                               " is already the id of daemon " +
                                               quoted(o->tag.value) + " at " +
                                               place_text(o->ext_id_place));
    }
    if (n.constant) {
        auto it = by_constant_.find(n.constant->value);
        if (const Daemon *o = first(it == by_constant_.end() ? nullptr : &it->second))
            diags_.error(Kind::kDuplicateConstant, n.constant->place, "reserved constant " + quoted(n.constant->value) +
                                                " is already used at " +
                                                place_text(o->constant->place));
    }
}

void DaemonRules::admit(Daemon n) {
    // The position is taken before the daemon is stored, and the indexes are filled first because
    // the last line moves n away.
    size_t i = admitted_.size();
    by_name_[n.tag.value].push_back(i);
    // Without this test a daemon whose ui-name equals its tag would be listed twice under one
    // name.
    if (n.alias.value != n.tag.value) by_name_[n.alias.value].push_back(i);
    if (n.ext_id != 0) by_ext_id_[n.ext_id].push_back(i);
    if (n.constant) by_constant_[n.constant->value].push_back(i);
    admitted_.push_back(std::move(n));
}

void DaemonRules::count(const Daemon &n, const Place &at) {
    ProductSet overflow;
    // The count goes up only for products the daemon runs on, and for each of them even after one
    // has overflowed. The first daemon beyond DCT_MAX_DAEMONS on a product triggers the report.
    for (size_t id = 0; id < kProductIds; ++id)
        if (n.products.test(id) && ++per_product_[id] > DCT_MAX_DAEMONS) overflow.set(id);
    // The error is given once for all files checked, since begin_file() resets neither the flag
    // nor the counts.
    if (overflow.none() || full_reported_) return;
    full_reported_ = true;
    diags_.error(Kind::kTableFull, at,
                 "more than " + std::to_string(DCT_MAX_DAEMONS) + " daemons on product " +
                     product_label(overflow) +
                     ": the table is full, this daemon and later ones are dropped");
}

// A product of the set by name, for messages; a bare id when none has one.
std::string DaemonRules::product_label(const ProductSet &set) const {
    // The walk follows the product table, so with several products in the set the first one in
    // table order is named, which need not have the lowest id. The question mark is left for an
    // empty set.
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->id < kProductIds && set.test(p->id) && p->name) return p->name;
    for (size_t id = 0; id < kProductIds; ++id)
        if (set.test(id)) return "id " + std::to_string(id);
    return "?";
}

}  // namespace dctl
