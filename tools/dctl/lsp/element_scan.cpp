/*
 * Walks the text before the cursor from one '<' to the next, keeping a stack of the elements still
 * open. Comments, CDATA sections, processing instructions and declarations are jumped over whole.
 * The walk ends early at the first piece of markup the text does not finish, and where then tells
 * what the cursor stands in; otherwise it is kText. open_in then asks the resulting stack for an
 * element at any depth.
 */
#include "lsp/element_scan.h"

#include <algorithm>
#include <cctype>

namespace dctl {

namespace {

bool name_char(char c) {
    return c != '<' && c != '>' && c != '/' && c != '=' &&
           !std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

Scan scan(std::string_view t, size_t end) {
    Scan s;
    // Cutting here hides what follows the cursor, so a tag completed further on still counts as
    // being written.
    t = t.substr(0, std::min(end, t.size()));
    size_t i = 0;
    auto skip_to = [&](std::string_view close, size_t from) {
        size_t at = t.find(close, from);
        if (at == std::string_view::npos) return false;
        i = at + close.size();
        return true;
    };
    while ((i = t.find('<', i)) != std::string_view::npos) {
        std::string_view rest = t.substr(i);
        bool done = true;
        // The bare "<!" has to be tried last, since comments and CDATA sections begin with it too.
        if (rest.starts_with("<!--"))
            done = skip_to("-->", i + 4);
        else if (rest.starts_with("<![CDATA["))
            done = skip_to("]]>", i + 9);
        else if (rest.starts_with("<?"))
            done = skip_to("?>", i + 2);
        else if (rest.starts_with("<!"))
            done = skip_to(">", i + 2);
        else {
            size_t j = i + 1;
            bool closing = j < t.size() && t[j] == '/';
            if (closing) ++j;
            size_t name = j;
            while (j < t.size() && name_char(t[j])) ++j;
            std::string tag(t.substr(name, j - name));
            // The name reaches the cut, so the cursor is still in it; after a lone '<' the tag is
            // empty.
            if (j == t.size()) {
                s.where = Scan::kTagName;
                s.tag = tag;
                s.closing = closing;
                return s;
            }
            size_t gt = t.find('>', j);
            if (gt == std::string_view::npos) {
                s.where = closing ? Scan::kMarkup : Scan::kAttributes;
                s.tag = tag;
                return s;
            }
            if (closing) {
                // An end tag closes the innermost element of its name and all within it: with a,
                // b, c open, "</b>" leaves a. One that matches nothing is ignored.
                auto it = std::find(s.stack.rbegin(), s.stack.rend(), tag);
                if (it != s.stack.rend()) s.stack.erase(std::next(it).base(), s.stack.end());
            } else if (t[gt - 1] != '/' && !tag.empty()) {
                s.stack.push_back(tag);
            }
            i = gt + 1;
            continue;
        }
        if (!done) {
            s.where = Scan::kMarkup;
            return s;
        }
    }
    return s;
}

bool open_in(const Scan &s, std::string_view tag) {
    return std::find(s.stack.begin(), s.stack.end(), tag) != s.stack.end();
}

}  // namespace dctl
