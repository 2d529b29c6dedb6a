// Our events against expat's on the same bytes of well-formed documents. Both
// sides are brought to one form: texts outside the root element dropped (expat
// reports none), consecutive character data joined (expat splits it where it
// likes), an empty-element tag as an opening and a closing tag, and attributes
// as name=value pairs in document order (ours split by xml_parse_attributes).
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "documents.h"
#include "event_trace.h"
#include "support/test_support.h"

namespace {

using Events = std::vector<std::string>;

std::string open_token(const std::string &name, const std::vector<std::string> &pairs) {
    std::string t = "<" + name;
    for (const std::string &p : pairs) t += " " + p;
    return t + ">";
}

struct ExpatEvents {
    Events events;
    std::string text;
    bool in_text = false;

    void flush() {
        if (in_text) events.push_back("[" + vorex::test::escaped(text) + "]");
        text.clear();
        in_text = false;
    }
};

void XMLCALL on_start(void *user, const XML_Char *name, const XML_Char **atts) {
    auto *e = static_cast<ExpatEvents *>(user);
    e->flush();
    std::vector<std::string> pairs;
    for (int i = 0; atts[i]; i += 2) pairs.push_back(std::string(atts[i]) + "=" + atts[i + 1]);
    e->events.push_back(open_token(name, pairs));
}

void XMLCALL on_end(void *user, const XML_Char *name) {
    auto *e = static_cast<ExpatEvents *>(user);
    e->flush();
    e->events.push_back("</" + std::string(name) + ">");
}

void XMLCALL on_text(void *user, const XML_Char *s, int len) {
    auto *e = static_cast<ExpatEvents *>(user);
    e->text.append(s, size_t(len));
    e->in_text = true;
}

// Fails the test when expat finds the document not well-formed.
Events expat_events(const std::string &xml) {
    ExpatEvents e;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &e);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_text);
    if (XML_Parse(p, xml.data(), int(xml.size()), 1) != XML_STATUS_OK) {
        ADD_FAILURE() << "expat: " << XML_ErrorString(XML_GetErrorCode(p)) << " at "
                      << XML_GetCurrentLineNumber(p) << ":" << XML_GetCurrentColumnNumber(p);
    }
    XML_ParserFree(p);
    e.flush();
    return e.events;
}

// Definition files write bare attribute words (<restart hidden/>), which expat
// refuses: it is given them as word="word".
const std::regex &start_tag() {
    static const std::regex r(
        R"(<([A-Za-z_][-\w.:]*)((?:\s+[A-Za-z_][-\w.:]*(?:\s*=\s*(?:"[^"]*"|'[^']*'))?)*)\s*(/?)>)");
    return r;
}
const std::regex &attribute() {
    static const std::regex r(R"((\s+)([A-Za-z_][-\w.:]*)(\s*=\s*(?:"[^"]*"|'[^']*'))?)");
    return r;
}

std::string with_valued_words(const std::string &xml) {
    std::string out;
    auto last = xml.cbegin();
    for (std::sregex_iterator it(xml.begin(), xml.end(), start_tag()), end; it != end; ++it) {
        const std::smatch &m = *it;
        out.append(last, m[0].first);
        out += "<" + m[1].str();
        std::string attrs = m[2].str();
        for (std::sregex_iterator a(attrs.begin(), attrs.end(), attribute()); a != end; ++a) {
            const std::smatch &w = *a;
            out += w[3].matched ? w[0].str() : w[1].str() + w[2].str() + "=\"" + w[2].str() + "\"";
        }
        out += m[3].str() + ">";
        last = m[0].second;
    }
    out.append(last, xml.cend());
    return out;
}

// Which attributes of a raw attribute text are bare words, in order.
std::vector<bool> bare_words(const std::string &attrs) {
    std::vector<bool> bare;
    std::string spaced = " " + attrs;
    for (std::sregex_iterator a(spaced.begin(), spaced.end(), attribute()), end; a != end; ++a)
        bare.push_back(!(*a)[3].matched);
    return bare;
}

Events our_events(const std::string &xml) {
    Events out;
    fbuf_t *fb = fbuf_open_mem(xml.data(), xml.size());
    int depth = 0;
    int32_t event = 0, control = 0;
    char *name = nullptr, *attrs = nullptr;
    while (xml_input_match2(fb, 0, &event, &name, &attrs, &control, nullptr)) {
        switch (event) {
            case XML_EV_OPEN:
            case XML_EV_EMPTY: {
                std::vector<std::string> pairs;
                char *words[64];
                std::string raw = attrs ? attrs : "";
                int32_t n = attrs ? xml_parse_attributes(words, 64, attrs) : 0;
                // A bare word stands for word="word"; the others give a name and a value.
                int32_t i = 0;
                for (bool bare : bare_words(raw)) {
                    if (i >= n) break;
                    std::string word = words[i++];
                    pairs.push_back(word + "=" + (bare || i >= n ? word : std::string(words[i++])));
                }
                for (; i < n; ++i) pairs.push_back(std::string("unpaired:") + words[i]);
                out.push_back(open_token(name, pairs));
                if (event == XML_EV_EMPTY) {
                    out.push_back("</" + std::string(name) + ">");
                } else {
                    ++depth;
                }
                break;
            }
            case XML_EV_CLOSE:
                out.push_back("</" + std::string(name ? name : "") + ">");
                --depth;
                break;
            case XML_EV_TEXT:
                if (depth > 0) out.push_back("[" + vorex::test::escaped(name) + "]");
                break;
        }
    }
    if (xml_input_error(fb) != XML_ERR_NONE)
        out.push_back(std::string("error:") + vorex::test::error_kind(xml_input_error(fb)));
    fbuf_close(fb);
    return out;
}

// The first difference, with a few events of context.
std::string first_difference(const Events &ours, const Events &theirs) {
    size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) ++i;
    if (i == ours.size() && i == theirs.size()) return "";
    auto at = [](const Events &v, size_t i) { return i < v.size() ? v[i] : std::string("(none)"); };
    std::string s =
        "event " + std::to_string(i) + ": ours " + at(ours, i) + ", expat " + at(theirs, i);
    if (i > 0) s += " (after " + at(ours, i - 1) + ")";
    return s;
}

void expect_same_events(const std::string &xml, const std::string &what) {
    SCOPED_TRACE(what);
    Events theirs = expat_events(with_valued_words(xml));
    Events ours = our_events(xml);
    EXPECT_EQ(first_difference(ours, theirs), "") << vorex::test::escaped(xml.substr(0, 2000));
}

}  // namespace

TEST(Differential, RandomWellFormedDocuments) {
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        expect_same_events(vorex::test::random_document(seed), "seed " + std::to_string(seed));
        if (HasFailure()) break;  // one document's report is enough
    }
}

TEST(Differential, GeneratedDefinitionFiles) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        expect_same_events(vorex::test::definition_file(seed, 1 + int(seed) * 3),
                           "seed " + std::to_string(seed));
    }
}

TEST(Differential, SampleTreeDefinitionFiles) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(VOREX_SOURCE_DIR) / "examples" / "sysroot";
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(root, ec)) {
        for (const auto &entry : fs::recursive_directory_iterator(root, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".dml")
                files.push_back(entry.path());
    }
    if (files.empty()) GTEST_SKIP() << "no sample tree under " << root;
    std::sort(files.begin(), files.end());
    for (const fs::path &f : files)
        expect_same_events(vorex::test::read_file(f.string()), f.string());
}
