// textDocument/hover: what the element under the cursor means, from the manual page.
#include "lsp/element_scan.h"
#include "lsp/handlers.h"
#include "lsp/manual_page.h"
#include "lsp/positions.h"

namespace dctl {

json hover(Session &session, const json &params) {
    Document *d = session.documents.find(params);
    if (!d) return nullptr;
    auto [b, e] = word_at(d->text, cursor_offset(d->text, params));
    if (b == e || b == 0) return nullptr;
    // The word counts as a tag name only directly after "<" or "</"; an attribute's name or plain
    // text gets no hover.
    size_t lt = b - 1;
    if (d->text[lt] == '/' && lt > 0) --lt;
    if (d->text[lt] != '<') return nullptr;
    std::string tag = d->text.substr(b, e - b);
    // Scanning stops before this tag's own '<', so a start tag is not counted among the open
    // elements that choose its text.
    Scan s = scan(d->text, lt);
    std::string text = element_text(tag, open_in(s, "require-table"));
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "plaintext"}, {"value", "<" + tag + ">\n\n" + text}}}};
}

}  // namespace dctl
