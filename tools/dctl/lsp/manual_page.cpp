/*
 * Cuts the embedded manual page into one plain text per element and looks those texts up by table
 * and tag. The first lookup walks the page and keeps the result in a map; later lookups read that
 * map. Headings choose the table, a marked tag on a line of its own opens an entry, and the
 * tab-indented lines after it supply the text, which loses its marks when the entry ends.
 */
#include "lsp/manual_page.h"

#include <cctype>
#include <map>
#include <utility>

namespace dctl {

namespace {

// scdoc's marks away: *bold* and _underline_ go, "\x" stands for x.
std::string plain(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] == '_') {
            // In "a_b" the underscore stays; in "_a_" both go.
            bool word_inside = i > 0 && i + 1 < s.size() && std::isalnum(static_cast<unsigned char>(s[i - 1])) &&
                               std::isalnum(static_cast<unsigned char>(s[i + 1]));
            if (word_inside) out += '_';
        } else if (s[i] != '*') {
            out += s[i];
        }
    }
    return out;
}

using Texts = std::map<std::pair<bool, std::string>, std::string>;

Texts read_page() {
    Texts texts;
    std::string_view page = kDmlPage;
    int section = 0;  // 1 daemon table, 2 permission table
    std::string tag, text;
    auto finish = [&] {
        // emplace leaves an existing key alone, so of two entries for one tag in a table the first
        // stays.
        if (section && !tag.empty()) texts.emplace(std::pair(section == 2, tag), plain(text));
        tag.clear();
        text.clear();
    };
    while (!page.empty()) {
        size_t nl = page.find('\n');
        std::string_view line = page.substr(0, nl);
        page.remove_prefix(nl == std::string_view::npos ? page.size() : nl + 1);
        if (line.starts_with("# ")) {
            finish();
            section = line == "# THE DAEMON TABLE" ? 1 : line == "# THE PERMISSION REQUIREMENT TABLE" ? 2 : 0;
        } else if (line.starts_with("\t") && !tag.empty()) {
            if (!text.empty()) text += ' ';
            text += line.substr(1);
        } else {
            finish();
            // For "*<name>*", 8 bytes long, substr(2, 4) gives "name".
            if (line.size() > 4 && line.starts_with("*<") && line.ends_with(">*"))
                tag = line.substr(2, line.size() - 4);
        }
    }
    finish();
    return texts;
}

}  // namespace

std::string element_text(std::string_view tag, bool require) {
    static const Texts texts = read_page();
    auto it = texts.find(std::pair(require, std::string(tag)));
    return it == texts.end() ? std::string() : it->second;
}

}  // namespace dctl
