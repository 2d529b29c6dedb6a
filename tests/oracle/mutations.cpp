// The table of mutation kinds. Each kind is a function over one file of a
// base tree that appends its mutants; the tags it works on come from the
// library's own field maps, so a new element is mutated without a new line here.
#include "mutations.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <set>
#include <sstream>

#include "dml_text.h"
#include "vorex/daemon_control.h"

namespace vorex::oracle {

namespace fs = std::filesystem;

namespace {

// The trailing slash matters: dir_of keeps it too, and the two are compared as strings.
constexpr std::string_view kDirs[] = {"usr/lib/dd/", "opt/lib/dd/"};

bool is_entry(std::string_view tag) { return tag == "daemon-entry" || tag == "require-entry"; }
bool is_section(std::string_view tag) { return tag == "daemon-table" || tag == "require-table"; }

// Both maps end at a row with a null tag. As pick is a plain function pointer, the lambdas given
// to it cannot capture anything.
std::set<std::string> tags_where(bool (*pick)(const field_map_t &)) {
    std::set<std::string> tags;
    for (const field_map_t *map : {daemon_field_map, require_field_map})
        for (const field_map_t *row = map; row->tag; ++row)
            if (pick(*row)) tags.insert(row->tag);
    return tags;
}

// Elements whose presence sets something: the flag rows, and the rows that
// share the handler of <restart> (presence gives 1, a word 0 or 2).
const std::set<std::string> &presence_tags() {
    static const std::set<std::string> tags = tags_where([](const field_map_t &row) {
        // The handler is looked up through the row of <restart> and kept in a static, which a
        // lambda without captures can still use.
        static const field_handler_t visibility = [] {
            for (const field_map_t *r = daemon_field_map; r->tag; ++r)
                if (std::string_view(r->tag) == "restart") return r->handler;
            return field_handler_t{};
        }();
        return row.handler == parse_flags || row.handler == visibility;
    });
    return tags;
}

const std::set<std::string> &number_tags() {
    // external-id is added by name because the test on parse_int does not ask for it. number_junk
    // still passes over one whose text is not made of digits and minus signs.
    static const std::set<std::string> tags = [] {
        std::set<std::string> t = tags_where([](const field_map_t &row) { return row.handler == parse_int; });
        t.insert("external-id");  // a name of the identifier map, or a number
        return t;
    }();
    return tags;
}

const std::set<std::string> kNameTags = {"name", "ui-name", "alias"};
const std::set<std::string> kProductTags = {"product", "init-product"};

// Replaces len bytes at offset at, counted in the text before the edits. A len of 0 inserts, an
// empty with removes.
struct Edit {
    size_t at, len;
    std::string with;
};

// The edits must not overlap. Gives the new text and where each edit's text lies in it.
std::string splice(const std::string &text, std::vector<Edit> edits, std::vector<size_t> *starts = nullptr) {
    // Indices are sorted instead of the edits, so that starts can be filled in the caller's order.
    // Two edits at the same offset have no promised order, since std::sort is not stable.
    std::vector<size_t> order(edits.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return edits[a].at < edits[b].at; });
    std::string out;
    size_t from = 0;
    if (starts) starts->assign(edits.size(), 0);
    for (size_t i : order) {
        // Copies what lies between the last edit and this one. "abcdef" with {1, 2, "X"} and {4,
        // 0, "Y"} becomes "aXdYef", and starts holds 1 and 3.
        out.append(text, from, edits[i].at - from);
        if (starts) (*starts)[i] = out.size();
        out += edits[i].with;
        from = edits[i].at + edits[i].len;
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string_view span(const Doc &d, const Node &n) {
    return std::string_view(d.text).substr(n.open_begin, n.close_end - n.open_begin);
}

// A path without a slash gives the empty string, since npos + 1 wraps to 0.
std::string dir_of(const std::string &file) { return file.substr(0, file.rfind('/') + 1); }

std::string other_dir(const std::string &file) {
    return dir_of(file) == kDirs[0] ? std::string(kDirs[1]) : std::string(kDirs[0]);
}

// The parsed files of a base, parsed once for every kind.
const Doc &doc_of(const Base &base, const std::string &file) {
    // The key holds the address of the base, so a base must stay in place and unchanged once a
    // file of it was parsed. References into a std::map survive later insertions, which lets a
    // Maker hold one.
    static std::map<std::pair<const Base *, std::string>, Doc> docs;
    auto key = std::make_pair(&base, file);
    auto it = docs.find(key);
    if (it == docs.end()) it = docs.emplace(key, parse_dml(base.tree.at(file).text)).first;
    return it->second;
}

// What one kind needs while it works on one file. run fills the first four members and leaves doc
// to its initialiser, which reads base and file and so has to come after them. The members are
// references: the arguments of run must outlive the Maker.
struct Maker {
    const Base &base;
    const std::string &file;
    std::vector<Mutant> &out;
    std::string_view kind;
    const Doc &doc = doc_of(base, file);

    // The element's opening tag, where an edit inside or of the element leaves it.
    void mark(Mutant &mu, const Node &n) const {
        // Line and column are those of the unmutated file. They hold in the mutant as long as its
        // edits do not start before the element's '<'. The column counts bytes from 1, as node_at
        // does: with a newline at 9 and the tag at 14 it is 5.
        mu.element_line = doc.line_at(n.open_begin);
        size_t line_start = doc.text.rfind('\n', n.open_begin);
        mu.element_column = uint32_t(n.open_begin - (line_start == std::string::npos ? 0 : line_start + 1) + 1);
    }

    std::string where(const Node &n) const {
        return file + ":" + std::to_string(doc.line_at(n.open_begin)) + " <" + n.tag + ">";
    }

    // One mutant of file: the edits, and the edits whose new text is a site
    // (every edit when none is named).
    Mutant &edited(std::string what, std::vector<Edit> edits, std::vector<size_t> site_edits = {}) {
        std::vector<size_t> starts;
        std::string text = splice(doc.text, edits, &starts);
        // The mutant takes a copy of the whole tree, and just this file is replaced in it below.
        Mutant m{kind, std::move(what), base.tree, file, {}, false};
        if (site_edits.empty())
            for (size_t i = 0; i < edits.size(); ++i) site_edits.push_back(i);
        for (size_t i : site_edits) {
            // The last byte of the new text decides the last line. An empty text counts as one
            // byte, so a removal gives a site of one line at the place of the cut.
            size_t b = starts[i], e = starts[i] + std::max<size_t>(edits[i].with.size(), 1) - 1;
            m.sites.push_back({file, line_at(text, b), line_at(text, e)});
        }
        // The text is moved away here, so the line numbers above have to be taken first.
        m.tree[file].text = std::move(text);
        out.push_back(std::move(m));
        // The reference points into out and the next mutant may invalidate it, so callers mark it
        // at once.
        return out.back();
    }

    // Moves n to offset to (outside n), the place it leaves and the place it takes both sites;
    // also is the opening of an element that loses n.
    void moved(const Node &n, size_t to, std::string what, int loser = -1) {
        // The line ends put the moved element on lines of its own, apart from the text at its new
        // place.
        std::string moving = "\n" + std::string(span(doc, n)) + "\n";
        std::vector<Edit> edits = {{n.open_begin, n.close_end - n.open_begin, ""}, {to, 0, moving}};
        // An edit that changes nothing: it is there so that edited, which is given no list of
        // sites, also reports the opening tag of the loser.
        if (loser >= 0) edits.push_back({doc.nodes[size_t(loser)].open_begin, 0, ""});
        edited(std::move(what), edits);
    }

    int outermost_entry(int i) const {
        // The climb does not stop at the first entry found, so e ends as the topmost one. An entry
        // that stands in no other gives -1, as the walk starts at the parent.
        int e = -1;
        for (int p = doc.nodes[size_t(i)].parent; p >= 0; p = doc.nodes[size_t(p)].parent)
            if (is_entry(doc.nodes[size_t(p)].tag)) e = p;
        return e;
    }

    int section_of(int i) const {
        // Unlike outermost_entry this stops at the first hit, the nearest table.
        for (int p = doc.nodes[size_t(i)].parent; p >= 0; p = doc.nodes[size_t(p)].parent)
            if (is_section(doc.nodes[size_t(p)].tag)) return p;
        return -1;
    }

    int first_section(std::string_view tag) const {
        for (size_t i = 0; i < doc.nodes.size(); ++i)
            if (doc.nodes[i].tag == tag) return int(i);
        return -1;
    }

    // The text of a leaf, blanks cut: offset and length in the file.
    std::pair<size_t, size_t> trimmed(const Node &n) const {
        // For "<name> ab </name>" at offset 0 open_end is 6, b is 1 and e is 3, which gives {7,
        // 2}. A blank leaf or an element with children gives length 0 at open_end.
        std::string_view t = doc.leaf_text(n);
        size_t b = t.find_first_not_of(" \t\r\n");
        if (b == std::string_view::npos) return {n.open_end, 0};
        size_t e = t.find_last_not_of(" \t\r\n") + 1;
        return {n.open_end + b, e - b};
    }
};

// Makes of each mutation function a plain function with the signature the table of kinds needs. F
// is a template argument, so no state has to be carried along.
template <void (*F)(Maker &)>
void run(const Base &b, const std::string &f, std::string_view kind, std::vector<Mutant> &o) {
    Maker m{b, f, o, kind};
    F(m);
}

// Visits the elements in document order. f gets a reference into doc.nodes itself, not a copy, and
// nest_entry works out an index from its address.
template <typename F>
void each_node(Maker &m, F &&f) {
    for (size_t i = 0; i < m.doc.nodes.size(); ++i) f(int(i), m.doc.nodes[i]);
}

void rename_element(Maker &m) {
    each_node(m, [&](int, const Node &n) {
        std::string tag = n.tag;
        size_t at = tag.size() / 2;
        // One letter in the middle changes and the length stays: "name" becomes "naxe". The letter
        // put in differs from the one there, so the tag does change.
        tag[at] = tag[at] == 'x' ? 'q' : 'x';
        std::vector<Edit> edits = {{n.open_begin + 1, n.tag.size(), tag}};
        // Both tags are renamed to keep the file well formed; the +2 steps over "</". Only edit 0,
        // the opening tag, is named as a site.
        if (!n.empty_tag) edits.push_back({n.close_begin + 2, n.tag.size(), tag});
        m.edited(m.where(n) + " renamed <" + tag + ">", edits, {0});
    });
}

void wrap_fields(Maker &m) {
    each_node(m, [&](int, const Node &n) {
        if (!is_entry(n.tag)) return;
        for (size_t k = 0; k < n.children.size(); ++k) {
            const Node &first = m.doc.nodes[size_t(n.children[k])];
            // The pair slides along the fields: a, b, c give the wraps a+b, b+c and c alone, where
            // min stops k + 1 at the last child.
            const Node &last = m.doc.nodes[size_t(n.children[std::min(k + 1, n.children.size() - 1)])];
            m.edited(m.where(first) + " and what follows wrapped in <extras>",
                     {{first.open_begin, 0, "<extras>"}, {last.close_end, 0, "</extras>"}});
        }
    });
}

void nest_entry(Maker &m) {
    each_node(m, [&](int, const Node &n) {
        if (!is_entry(n.tag) || n.parent < 0) return;
        const std::vector<int> &sibs = m.doc.nodes[size_t(n.parent)].children;
        // n is an element of the nodes vector, so the distance from its start is its index.
        auto it = std::find(sibs.begin(), sibs.end(), &n - m.doc.nodes.data());
        // Takes the next sibling entry of the same kind, passing over others between them. The
        // last one has no such neighbour and gives no mutant.
        auto next = std::find_if(it + 1, sibs.end(), [&](int s) { return m.doc.nodes[size_t(s)].tag == n.tag; });
        if (next == sibs.end()) return;
        const Node &inner = m.doc.nodes[size_t(*next)];
        m.moved(inner, n.close_begin, m.where(inner) + " nested in the entry before it");
    });
}

// An entry moved out of the entry it stands in mends a nesting, which is no mistake to find.
void move_out_of_entry(Maker &m) {
    each_node(m, [&](int i, const Node &n) {
        // With the outermost entry as the mark, a field of a nested entry lands outside both
        // entries and not in the outer one.
        int entry = m.outermost_entry(i);
        if (entry < 0 || is_entry(n.tag)) return;
        m.moved(n, m.doc.nodes[size_t(entry)].close_end, m.where(n) + " moved after its entry", entry);
    });
}

void move_out_of_group(Maker &m) {
    each_node(m, [&](int i, const Node &n) {
        int group = m.doc.enclosing(i, "init-passthru");
        // Only direct children of the group are moved; what stands deeper goes along with its
        // parent.
        if (group < 0 || n.parent != group) return;
        m.moved(n, m.doc.nodes[size_t(group)].close_end, m.where(n) + " moved after its group");
    });
}

void move_to_other_section(Maker &m) {
    each_node(m, [&](int i, const Node &n) {
        int section = m.section_of(i);
        // Takes entries and what stands inside them. Other elements of a table are left alone.
        if (section < 0 || (m.outermost_entry(i) < 0 && !is_entry(n.tag))) return;
        if (is_entry(n.tag) && n.parent != section) return;  // a nested entry moved out mends it
        std::string_view other =
            m.doc.nodes[size_t(section)].tag == "daemon-table" ? "require-table" : "daemon-table";
        // A file without the other table gives no mutant here.
        int target = m.first_section(other);
        if (target < 0) return;
        // The element becomes the last child of the other table. A field also reports the entry it
        // was taken from; an entry has no loser.
        m.moved(n, m.doc.nodes[size_t(target)].close_begin, m.where(n) + " moved into <" + std::string(other) + ">",
                is_entry(n.tag) ? -1 : m.outermost_entry(i));
    });
}

void move_after_table(Maker &m) {
    each_node(m, [&](int i, const Node &n) {
        int section = m.section_of(i);
        if (section < 0 || is_section(n.tag)) return;
        // This is -1 for an entry directly in its table, and moved then adds no site for a loser.
        int entry = m.outermost_entry(i);
        m.moved(n, m.doc.nodes[size_t(section)].close_end, m.where(n) + " moved after its table", entry);
    });
}

// The words of an element's attribute text; each variant of the first word.
void attribute_edit(Maker &m, std::string (*edit)(std::string_view word)) {
    each_node(m, [&](int, const Node &n) {
        // Without attribute text there is no word to edit, so the element gives no mutant.
        if (n.attr_begin == n.attr_end) return;
        std::string_view attrs = std::string_view(m.doc.text).substr(n.attr_begin, n.attr_end - n.attr_begin);
        // the word the library reads: a value in quotes counts, the attribute's name not
        size_t at = std::min(attrs.find("hidden"), attrs.find("exclude"));
        // npos is the largest size_t, so min gives the earlier word found, and npos only when
        // neither is there. The first word is taken then.
        if (at == std::string_view::npos) at = 0;
        // The word ends before a blank, a quote or '='. For enabled="hidden" at is 9 and the word
        // is hidden. When no such byte follows, the length is too large and substr cuts it at the
        // end.
        std::string_view word = attrs.substr(at, attrs.find_first_of(" \t\n=\"", at) - at);
        std::string with = edit(word);
        // An edit that leaves the word as it was gives no mutant: attribute_swap does so for words
        // other than its two, attribute_case for one already in capitals.
        if (with == word) return;
        m.mark(m.edited(m.where(n) + " attribute " + std::string(word) + " -> " + with,
                        {{n.attr_begin + at, word.size(), with}}),
               n);
    });
}

void attribute_typo(Maker &m) {
    attribute_edit(m, [](std::string_view w) {
        std::string s(w);
        // "hidden" becomes "hiddex"; a word that ends in x gets a q, so that it still changes.
        if (!s.empty()) s.back() = s.back() == 'x' ? 'q' : 'x';
        return s;
    });
}

void attribute_swap(Maker &m) {
    attribute_edit(m, [](std::string_view w) {
        return std::string(w == "hidden" ? "exclude" : w == "exclude" ? "hidden" : w);
    });
}

void attribute_case(Maker &m) {
    attribute_edit(m, [](std::string_view w) {
        std::string s(w);
        // The cast is needed because toupper is undefined for a negative char.
        for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    });
}

void presence_text(Maker &m) {
    each_node(m, [&](int, const Node &n) {
        // An element with children is passed over, since the whole element is replaced below and
        // they would be lost.
        if (!presence_tags().count(n.tag) || !n.children.empty()) return;
        for (std::string_view word : {"0", "no", "false"}) {
            // The copy stops at attr_end, which leaves out the slash of an empty-element tag.
            // "<restart hidden/>" so becomes "<restart hidden>0</restart>".
            std::string open(std::string_view(m.doc.text).substr(n.open_begin, n.attr_end - n.open_begin));
            m.mark(m.edited(m.where(n) + " given the text " + std::string(word),
                            {{n.open_begin, n.close_end - n.open_begin, open + ">" + std::string(word) + "</" + n.tag + ">"}}),
                   n);
        }
    });
}

void presence_value(Maker &m) {
    each_node(m, [&](int, const Node &n) {
        if (!presence_tags().count(n.tag)) return;
        std::string_view attrs = std::string_view(m.doc.text).substr(n.attr_begin, n.attr_end - n.attr_begin);
        // An attribute that already has a value is left, as a second '=' would be put after it.
        if (attrs.find('=') != std::string_view::npos) return;
        for (std::string_view value : {"\"0\"", "\"false\""}) {
            // Without attributes a new one is put in, "<view/>" becoming "<view enabled="0"/>".
            // Otherwise the word there gets the value, "<restart hidden>" becoming "<restart
            // hidden="0">".
            if (attrs.empty())
                m.mark(m.edited(m.where(n) + " given enabled=" + std::string(value),
                                {{n.attr_begin, 0, " enabled=" + std::string(value)}}),
                       n);
            else
                m.mark(m.edited(m.where(n) + " given " + std::string(attrs) + "=" + std::string(value),
                                {{n.attr_end, 0, "=" + std::string(value)}}),
                       n);
        }
    });
}

void number_junk(Maker &m) {
    each_node(m, [&](int, const Node &n) {
        if (!number_tags().count(n.tag)) return;
        auto [at, len] = m.trimmed(n);
        std::string_view t = std::string_view(m.doc.text).substr(at, len);
        // Takes just text made of digits and minus signs; a name would not become a wrong number
        // by a suffix.
        if (t.empty() || t.find_first_not_of("-0123456789") != std::string_view::npos) return;
        // The junk goes right behind the last digit, before trailing blanks: 30 becomes 30abc and
        // 30.5.
        for (std::string_view junk : {"abc", ".5"})
            m.mark(m.edited(m.where(n) + " " + std::string(t) + std::string(junk), {{at + len, 0, std::string(junk)}}), n);
    });
}

void separator_in(Maker &m, const std::set<std::string> &tags, std::initializer_list<std::string_view> separators,
                  bool daemons) {
    each_node(m, [&](int i, const Node &n) {
        // daemons chooses the side: true takes elements inside a daemon-entry, false those outside
        // of one.
        if (!tags.count(n.tag) || (m.doc.enclosing(i, "daemon-entry") >= 0) != daemons) return;
        auto [at, len] = m.trimmed(n);
        std::string_view t = std::string_view(m.doc.text).substr(at, len);
        // Only the first name of a list is split. The separator goes to its middle, so "alpha"
        // with a comma becomes "al,pha".
        size_t token = t.find_first_of(" ,\t");
        if (token == std::string_view::npos) token = t.size();
        // A name of one byte has no inside: the separator would stand before it and part nothing.
        if (token < 2) return;
        for (std::string_view sep : separators)
            m.mark(m.edited(m.where(n) + " " + std::string(sep == "\t" ? "tab" : sep == " " ? "blank" : "comma") +
                                " inside \"" + std::string(t.substr(0, token)) + "\"",
                            {{at + token / 2, 0, std::string(sep)}}),
                   n);
    });
}

// The library splits product lists at blanks and commas only.
void separator_swap_in_products(Maker &m) {
    each_node(m, [&](int, const Node &n) {
        if (!kProductTags.count(n.tag)) return;
        auto [at, len] = m.trimmed(n);
        std::string_view t = std::string_view(m.doc.text).substr(at, len);
        size_t sep = t.find_first_of(" ,");
        if (sep == std::string_view::npos) return;
        // The whole run of separators is replaced, not one byte of it: in "a , b" sep is 1 and end
        // is 4, which gives a, a tab and b.
        size_t end = t.find_first_not_of(" ,", sep);
        for (std::string_view with : {"\t", "\n"})
            m.mark(m.edited(m.where(n) + " \"" + std::string(t.substr(sep, end - sep)) + "\" in \"" + std::string(t) +
                                "\" made a " + (with == "\t" ? "tab" : "line end"),
                            {{at + sep, end - sep, std::string(with)}}),
                   n);
    });
}

// Permission lists part names at blanks, tabs and commas; the daemon name lists
// at blanks (a tab reads as one where they are read); a comma parts no daemon name.
void separator_in_name(Maker &m) {
    separator_in(m, kNameTags, {"\t", " ", ","}, false);
    separator_in(m, kNameTags, {"\t", " "}, true);
}
void comma_in_daemon_name(Maker &m) { separator_in(m, kNameTags, {","}, true); }
void separator_in_products(Maker &m) {
    separator_in(m, kProductTags, {"\t", " ", ","}, true);
}

void define_again(Maker &m) {
    each_node(m, [&](int i, const Node &n) {
        // An entry outside a table is skipped, as the copy needs a table's tag around it.
        if (!is_entry(n.tag) || m.section_of(i) < 0) return;
        std::string section = m.doc.nodes[size_t(m.section_of(i))].tag;
        // Two mutants for an entry: the copy beside its file, and the copy in the other directory.
        for (const std::string &dir : {dir_of(m.file), other_dir(m.file)}) {
            std::string copy = dir + "zz-again.dml";
            std::string text = "<" + section + ">\n" + std::string(span(m.doc, n)) + "\n</" + section + ">\n";
            Mutant mu{m.kind, m.where(n) + " defined again in " + copy, m.base.tree, copy, {}, false};
            mu.sites.push_back({copy, 2, line_at(text, text.size() - 1)});
            // The file itself is unchanged in this mutant, so the lines of the base hold for it.
            mu.sites.push_back({m.file, m.doc.line_at(n.open_begin), m.doc.line_at(n.close_end)});
            mu.tree[copy].text = std::move(text);
            m.out.push_back(std::move(mu));
        }
    });
}

std::string file_name(const std::string &file) { return file.substr(file.rfind('/') + 1); }

void renamed(Maker &m, const std::string &to, bool unread) {
    Mutant mu{m.kind, m.file + " renamed " + to, m.base.tree, dir_of(m.file) + to, {}, unread};
    mu.tree.erase(m.file);
    // The content comes from the base, since the mutant's own copy was erased the line before. The
    // site names the new file and gives no lines.
    mu.tree[mu.file] = m.base.tree.at(m.file);
    mu.sites.push_back({mu.file});
    m.out.push_back(std::move(mu));
}

void file_suffix(Maker &m) {
    // Cuts four characters, the length of ".dml", without looking at them, so the name has to end
    // in a suffix of that length.
    std::string stem = file_name(m.file).substr(0, file_name(m.file).size() - 4);
    renamed(m, stem + ".xml", true);
    renamed(m, stem + ".dml~", true);
}

void file_case(Maker &m) {
    std::string name = file_name(m.file);
    renamed(m, name.substr(0, name.size() - 4) + ".DML", true);
    // base.dml and fixed.dml are found by name; in another case they are read among the others
    if (name == "base.dml" || name == "fixed.dml") {
        // Gives Base.dml or Fixed.dml, with the suffix still in lower case.
        name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
        renamed(m, name, false);
    }
}

void shadow_base(Maker &m) {
    std::string name = file_name(m.file);
    // Works in one direction: a file of the first directory gets a twin of the same name and
    // content in the second.
    if ((name != "base.dml" && name != "fixed.dml") || dir_of(m.file) != kDirs[0]) return;
    Mutant mu{m.kind, m.file + " shadowed in " + std::string(kDirs[1]), m.base.tree,
              std::string(kDirs[1]) + name, {}, true};
    mu.tree[mu.file] = m.base.tree.at(m.file);
    mu.sites.push_back({mu.file});
    m.out.push_back(std::move(mu));
}

void odd_file(Maker &m, FileKind kind, const char *what) {
    Mutant mu{m.kind, m.file + " made " + what, m.base.tree, m.file, {}, true};
    // The text is dropped along with the kind, which also keeps text_file from handing this file
    // out for an edit.
    mu.tree[m.file] = {kind, {}};
    mu.sites.push_back({m.file});
    m.out.push_back(std::move(mu));
}

void device_link(Maker &m) { odd_file(m, FileKind::kDeviceLink, "a link to /dev/null"); }
void fifo(Maker &m) { odd_file(m, FileKind::kFifo, "a fifo"); }


}  // namespace

Base read_base(const std::string &name, const std::string &dir) {
    Base base{name, {}};
    // Throws if dir cannot be opened. The iterator does not go into linked directories, but a link
    // to a regular file passes the test below and is read as text.
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        // Binary, so that offsets count the bytes as they are on disk.
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        // The key is the path below dir, the form that dir_of and kDirs work with.
        base.tree[fs::relative(e.path(), dir).string()] = {FileKind::kText, s.str()};
    }
    return base;
}

// The list is built on the first call and stays until the program ends. A new kind needs its
// function above and a row here.
const std::vector<MutationKind> &mutation_kinds() {
    // clang-format off
    static const std::vector<MutationKind> kinds = {
        /* name                      make */
        {"rename-element",           run<rename_element>},
        {"wrap-fields",              run<wrap_fields>},
        {"nest-entry",               run<nest_entry>},
        {"move-out-of-entry",        run<move_out_of_entry>},
        {"move-out-of-group",        run<move_out_of_group>},
        {"move-to-other-section",    run<move_to_other_section>},
        {"move-after-table",         run<move_after_table>},
        {"attribute-typo",           run<attribute_typo>},
        {"attribute-swap",           run<attribute_swap>},
        {"attribute-case",           run<attribute_case>},
        {"presence-text",            run<presence_text>},
        {"presence-value",           run<presence_value>},
        {"number-junk",              run<number_junk>},
        {"separator-in-name",        run<separator_in_name>},
        {"comma-in-daemon-name",     run<comma_in_daemon_name>},
        {"separator-in-products",    run<separator_in_products>},
        {"separator-swap-in-products", run<separator_swap_in_products>},
        {"define-again",             run<define_again>},
        {"file-suffix",              run<file_suffix>},
        {"file-case",                run<file_case>},
        {"shadow-base",              run<shadow_base>},
        {"device-link",              run<device_link>},
        {"fifo",                     run<fifo>},
    };
    // clang-format on
    return kinds;
}

// The tree unchanged, with no file named and no sites.
Mutant unmutated(const Base &base) { return {"none", base.name + " as it is", base.tree, "", {}, false}; }

namespace {

// The element whose opening tag starts at line:column, or -1.
int node_at(const Doc &doc, uint32_t line, uint32_t column) {
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        size_t b = doc.nodes[i].open_begin;
        size_t line_start = doc.text.rfind('\n', b);
        line_start = line_start == std::string::npos ? 0 : line_start + 1;
        // The same count as in Maker::mark, bytes from 1, so a place marked there is found here.
        // Only the exact start of an opening tag matches.
        if (doc.line_at(b) == line && b - line_start + 1 == column) return int(i);
    }
    return -1;
}

// Gives null for a file that is missing or is not text. The pointer leads into the tree, so a
// change through it changes the tree.
TreeFile *text_file(Tree &tree, const std::string &file) {
    auto it = tree.find(file);
    return it == tree.end() || it->second.kind != FileKind::kText ? nullptr : &it->second;
}

// A text file of the tree parsed, with the element that stands at a place.
struct Located {
    // file points into the caller's tree while doc owns a copy of the text. The offsets and spans
    // therefore stay usable while file->text is being replaced.
    TreeFile *file = nullptr;
    Doc doc;
    int node = -1;
    explicit operator bool() const { return file && node >= 0; }
    const Node &at() const { return doc.nodes[size_t(node)]; }
};

Located locate(Tree &tree, const std::string &file, uint32_t line, uint32_t column) {
    Located l;
    l.file = text_file(tree, file);
    if (!l.file) return l;
    // Text that is not well formed makes parse_dml throw, and the exception goes on to the caller
    // with the tree unchanged.
    l.doc = parse_dml(l.file->text);
    l.node = node_at(l.doc, line, column);
    return l;
}

}  // namespace

bool remove_at(Tree &tree, const std::string &file, uint32_t line, uint32_t column, std::string_view word) {
    Located l = locate(tree, file, line, column);
    if (!l) return false;
    const Node &n = l.at();
    // An empty word stands for the element as a whole, its content included.
    if (word.empty()) {
        l.file->text = splice(l.doc.text, {{n.open_begin, n.close_end - n.open_begin, ""}});
        return true;
    }
    std::string_view attrs = std::string_view(l.doc.text).substr(n.attr_begin, n.attr_end - n.attr_begin);
    size_t at = attrs.find(word);
    if (at == std::string_view::npos) return false;
    // Cuts the first place where word occurs and leaves the bytes around it: "<name hidden>"
    // becomes "<name >".
    l.file->text = splice(l.doc.text, {{n.attr_begin + at, word.size(), ""}});
    return true;
}

bool unwrap_at(Tree &tree, const std::string &file, uint32_t line, uint32_t column) {
    Located l = locate(tree, file, line, column);
    if (!l) return false;
    const Node &n = l.at();
    // Both tags go and the content stays. An empty-element tag has a closing span of length 0, so
    // it disappears entirely.
    l.file->text = splice(l.doc.text, {{n.open_begin, n.open_end - n.open_begin, ""}, {n.close_begin, n.close_end - n.close_begin, ""}});
    return true;
}

bool move_into(Tree &tree, const std::string &file, uint32_t line, uint32_t column, uint32_t to_line,
               uint32_t to_column) {
    Located l = locate(tree, file, line, column);
    if (!l) return false;
    // Both places are read in the text before the move. The target must not lie inside the moved
    // element, as the two edits would then overlap.
    const int to = node_at(l.doc, to_line, to_column);
    // An empty-element tag has no inside to move into.
    if (to < 0 || l.doc.nodes[size_t(to)].empty_tag) return false;
    const Node &n = l.at();
    // The element becomes the last child of the target, with no line ends added around it.
    l.file->text = splice(l.doc.text, {{n.open_begin, n.close_end - n.open_begin, ""},
                                       {l.doc.nodes[size_t(to)].close_begin, 0, std::string(span(l.doc, n))}});
    return true;
}

}  // namespace vorex::oracle
