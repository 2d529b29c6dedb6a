// The format page vorex-dml(5) describes exactly the elements the library's
// field maps read: every tag of a map has its entry in the page's section of
// that table, and the page has no entry the maps do not know. A flag entry
// names the bit its row sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "vorex/daemon_control.h"

namespace {

const char kPage[] = VOREX_SOURCE_DIR "/doc/vorex-dml.5.scd";

// The page's sections, by heading ("# NAME"), each as its lines.
std::map<std::string, std::vector<std::string>> page_sections() {
    std::ifstream in(kPage);
    EXPECT_TRUE(in) << kPage;
    std::map<std::string, std::vector<std::string>> sections;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0)
            current = line.substr(2);
        else
            sections[current].push_back(line);
    }
    return sections;
}

// An entry of the page starts with a line of nothing but "*<tag>*", or several
// of them split by ", ". Each tag maps to the entry's text up to the next entry.
std::map<std::string, std::string> entries(const std::vector<std::string> &lines) {
    static const std::regex term(R"(\*<[a-z0-9-]+>\*(, \*<[a-z0-9-]+>\*)*)");
    static const std::regex tag(R"(\*<([a-z0-9-]+)>\*)");
    std::map<std::string, std::string> out;
    std::vector<std::string> open;
    for (const std::string &line : lines) {
        if (std::regex_match(line, term)) {
            open.clear();
            for (std::sregex_iterator it(line.begin(), line.end(), tag), end; it != end; ++it) {
                open.push_back((*it)[1]);
                out[open.back()];
            }
        } else if (line.rfind('#', 0) == 0) {
            open.clear();  // a subheading ends the entry
        } else {
            for (const std::string &tag : open) out[tag] += line + "\n";
        }
    }
    return out;
}

std::set<std::string> map_tags(const field_map_t *map) {
    std::set<std::string> tags;
    for (const field_map_t *row = map; row->tag; ++row) tags.insert(row->tag);
    return tags;
}

std::set<std::string> keys(const std::map<std::string, std::string> &m) {
    std::set<std::string> k;
    for (const auto &[tag, text] : m) k.insert(tag);
    return k;
}

std::string difference(const std::set<std::string> &a, const std::set<std::string> &b) {
    std::string out;
    for (const std::string &s : a)
        if (!b.count(s)) out += " <" + s + ">";
    return out;
}

struct Section {
    const char *heading;
    const field_map_t *map;
    const char *root;  // the section's own element: the reader seeks it, no row names it
};

const Section kSections[] = {
    {"THE DAEMON TABLE", daemon_field_map, "daemon-table"},
    {"THE PERMISSION REQUIREMENT TABLE", require_field_map, "require-table"},
};

TEST(FormatPage, DescribesEveryElementOfTheFieldMapsAndNothingElse) {
    auto sections = page_sections();
    for (const Section &s : kSections) {
        SCOPED_TRACE(s.heading);
        ASSERT_TRUE(sections.count(s.heading)) << "the page has no section " << s.heading;
        std::set<std::string> known = map_tags(s.map),
                              described = keys(entries(sections[s.heading]));
        known.insert(s.root);
        EXPECT_EQ(difference(known, described), "") << "elements the page does not describe";
        EXPECT_EQ(difference(described, known), "") << "elements the library does not read";
    }
}

TEST(FormatPage, EachFlagEntryNamesItsBit) {
    auto daemon = entries(page_sections()["THE DAEMON TABLE"]);
    int flags = 0;
    for (const field_map_t *row = daemon_field_map; row->tag; ++row) {
        if (row->handler != parse_flags) continue;
        ++flags;
        char bit[16];
        std::snprintf(bit, sizeof bit, "0x%08x", unsigned(row->arg));
        EXPECT_NE(daemon[row->tag].find(bit), std::string::npos)
            << "<" << row->tag << "> sets " << bit << "; the page says:\n"
            << daemon[row->tag];
    }
    EXPECT_GT(flags, 0) << "no row of the map uses parse_flags";
}

}  // namespace
