/*
 * Reads a definition file once from left to right and records its elements as byte offsets into
 * the text the Doc keeps, so that callers can cut or insert at exact places. parse_dml hops from
 * one '<' to the next and holds the open elements on a stack, so the nodes come out in the order
 * of their opening tags. The lookups work on those offsets and parent indices without a second
 * parse.
 */
#include "dml_text.h"

#include <algorithm>
#include <stdexcept>

namespace vorex::oracle {

namespace {

bool name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

uint32_t line_at(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + uint32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

uint32_t Doc::line_at(size_t offset) const { return oracle::line_at(text, offset); }

std::string_view Doc::leaf_text(const Node &n) const {
    if (n.empty_tag || !n.children.empty()) return {};
    return std::string_view(text).substr(n.open_end, n.close_begin - n.open_end);
}

int Doc::enclosing(int node, std::string_view tag) const {
    // The walk starts at the parent, so an element does not enclose itself.
    for (int p = nodes[size_t(node)].parent; p >= 0; p = nodes[size_t(p)].parent)
        if (nodes[size_t(p)].tag == tag) return p;
    return -1;
}

Doc parse_dml(std::string text) {
    Doc doc;
    doc.text = std::move(text);
    const std::string &t = doc.text;
    // Indices, not pointers, as push_back on the nodes may move them.
    std::vector<int> open;
    auto fail = [&](size_t at, const char *what) {
        throw std::runtime_error(std::string(what) + " at line " + std::to_string(line_at(t, at)));
    };
    for (size_t i = t.find('<'); i != std::string::npos; i = t.find('<', i)) {
        if (t.compare(i, 4, "<!--") == 0) {
            size_t end = t.find("-->", i);
            if (end == std::string::npos) fail(i, "unclosed comment");
            i = end + 3;
            continue;
        }
        if (t.compare(i, 2, "<?") == 0) {
            size_t end = t.find("?>", i);
            if (end == std::string::npos) fail(i, "unclosed declaration");
            i = end + 2;
            continue;
        }
        size_t gt = t.find('>', i);
        if (gt == std::string::npos) fail(i, "unclosed tag");
        if (t[i + 1] == '/') {
            if (open.empty()) fail(i, "closing tag at the top");
            Node &n = doc.nodes[size_t(open.back())];
            if (t.compare(i + 2, n.tag.size(), n.tag) != 0) fail(i, "mismatched closing tag");
            n.close_begin = i;
            n.close_end = gt + 1;
            open.pop_back();
            i = gt + 1;
            continue;
        }
        size_t name_end = i + 1;
        while (name_end < gt && name_byte(t[name_end])) ++name_end;
        if (name_end == i + 1) fail(i, "tag without a name");
        Node n;
        n.tag = t.substr(i + 1, name_end - i - 1);
        n.open_begin = i;
        n.open_end = gt + 1;
        // For "<restart hidden/>" at offset 0 the slash is at 15, the attribute text spans 9 to 15
        // and open_end is 17.
        n.empty_tag = t[gt - 1] == '/';
        size_t attr_end = n.empty_tag ? gt - 1 : gt;
        size_t attr_begin = name_end;
        while (attr_begin < attr_end && blank(t[attr_begin])) ++attr_begin;
        while (attr_end > attr_begin && blank(t[attr_end - 1])) --attr_end;
        n.attr_begin = attr_begin;
        n.attr_end = attr_end;
        n.parent = open.empty() ? -1 : open.back();
        // With this, open_begin to close_end covers the whole element in both forms.
        if (n.empty_tag) n.close_begin = n.close_end = n.open_end;
        int index = int(doc.nodes.size());
        if (n.parent >= 0) doc.nodes[size_t(n.parent)].children.push_back(index);
        doc.nodes.push_back(std::move(n));
        if (!doc.nodes.back().empty_tag) open.push_back(index);
        i = gt + 1;
    }
    if (!open.empty()) fail(doc.nodes[size_t(open.back())].open_begin, "element never closed");
    return doc;
}

}  // namespace vorex::oracle
