// Comments, processing instructions, CDATA sections and DOCTYPE declarations:
// found and passed over. Nothing declared in a DOCTYPE is ever used.
#include <cstring>
#include <string_view>

#include "xml_internal.h"

namespace vorex::platform::xml {

namespace {

enum class Prefix { match, differs, cut };

// Compares byte by byte and stops at the first difference, so it never reads
// past a NUL (the sentinel included).
Prefix prefix(const char *p, std::string_view lit, const char *&nul) {
    for (size_t i = 0; i < lit.size(); ++i) {
        if (p[i] == lit[i]) continue;
        if (p[i] != '\0') return Prefix::differs;
        nul = p + i;
        return Prefix::cut;
    }
    return Prefix::match;
}

// Passes over "<!--...-->" (lt at its '<'); the terminator is sought after the
// opening "<!--", so "<!-->" is no comment.
const char *skip_comment(fbuf *fb, const char *lt) {
    for (const char *p = lt + 4;;) {
        const char *dash = strchrnul(p, '-');
        if (*dash == '\0') {
            fail_at_nul(fb, dash, XML_ERR_UNTERMINATED_COMMENT, lt);
            return nullptr;
        }
        if (dash[1] == '-' && dash[2] == '>') return dash + 3;
        p = dash + 1;
    }
}

// Passes over "<?...?>", the XML declaration included.
const char *skip_pi(fbuf *fb, const char *lt) {
    for (const char *p = lt + 2;;) {
        const char *q = strchrnul(p, '?');
        if (*q == '\0') {
            fail_at_nul(fb, q, XML_ERR_UNTERMINATED_PI, lt);
            return nullptr;
        }
        if (q[1] == '>') return q + 2;
        p = q + 1;
    }
}

// Passes over "<!DOCTYPE ...>": quoted strings and the internal subset in
// [...] may hold '>', and comments and processing instructions in the subset
// may hold anything.
const char *skip_doctype(fbuf *fb, const char *lt) {
    bool subset = false;
    for (const char *p = lt + 9;;) {
        switch (*p) {
            case '\0':
                fail_at_nul(fb, p, XML_ERR_UNTERMINATED_DOCTYPE, lt);
                return nullptr;
            case '"':
            case '\'': {
                const char *q = strchrnul(p + 1, *p);
                if (*q == '\0') {
                    fail_at_nul(fb, q, XML_ERR_UNTERMINATED_DOCTYPE, lt);
                    return nullptr;
                }
                p = q + 1;
                break;
            }
            case '[':
                subset = true;
                ++p;
                break;
            case ']':
                subset = false;
                ++p;
                break;
            case '>':
                if (!subset) return p + 1;
                ++p;
                break;
            case '<':
                if (subset && p[1] == '!' && p[2] == '-' && p[3] == '-') {
                    p = skip_comment(fb, p);
                } else if (subset && p[1] == '?') {
                    p = skip_pi(fb, p);
                } else {
                    ++p;
                }
                if (!p) return nullptr;
                break;
            default:
                ++p;
        }
    }
}

const char *pass_cdata(fbuf *fb, const char *lt, Passed &passed) {
    const char *content = lt + 9;
    // CDATA holds character data, NUL bytes included: sought up to the end.
    const void *close = memmem(content, size_t(fb->end - content), "]]>", 3);
    if (!close) {
        fail(fb, XML_ERR_UNTERMINATED_CDATA, lt);
        return nullptr;
    }
    passed.content = content;
    passed.content_end = static_cast<const char *>(close);
    return passed.content_end + 3;
}

struct Declaration {
    std::string_view after_bang;  // what follows "<!"
    Construct kind;
    int32_t cut_error;
};

// clang-format off
constexpr Declaration kDeclarations[] = {
    /* after "<!"    kind                  when cut off                   */
    { "--",          Construct::comment,   XML_ERR_UNTERMINATED_COMMENT   },
    { "[CDATA[",     Construct::cdata,     XML_ERR_UNTERMINATED_CDATA     },
    { "DOCTYPE",     Construct::doctype,   XML_ERR_UNTERMINATED_DOCTYPE   },
};
// clang-format on

}  // namespace

const char *pass_markup(fbuf *fb, const char *lt, Passed &passed) noexcept {
    if (lt[1] == '?') {
        passed.kind = Construct::pi;
        return skip_pi(fb, lt);
    }
    if (lt[1] != '!') {
        passed.kind = Construct::tag;
        return lt;
    }
    if (lt[2] == '\0') {
        fail_at_nul(fb, lt + 2, XML_ERR_UNTERMINATED_TAG, lt);
        return nullptr;
    }
    for (const Declaration &d : kDeclarations) {
        const char *nul = nullptr;
        switch (prefix(lt + 2, d.after_bang, nul)) {
            case Prefix::differs:
                continue;
            case Prefix::cut:
                fail_at_nul(fb, nul, d.cut_error, lt);
                return nullptr;
            case Prefix::match:
                passed.kind = d.kind;
                switch (d.kind) {
                    case Construct::comment:
                        return skip_comment(fb, lt);
                    case Construct::cdata:
                        return pass_cdata(fb, lt, passed);
                    default:
                        return skip_doctype(fb, lt);
                }
        }
    }
    fail(fb, XML_ERR_BAD_MARKUP, lt + 2);
    return nullptr;
}

}  // namespace vorex::platform::xml
