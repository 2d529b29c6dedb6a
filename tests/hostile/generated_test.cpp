// Hostile inputs made at run time: too big, too deep, too many, cut short.
// Test names that end in "Large" handle tens of megabytes, and those with
// "EveryOffset" load a file hundreds of times; the valgrind run passes over
// both (the few-cuts cases stand in for the second kind there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "hostile/hostile_load.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"

namespace {

using namespace vorex::test;
using namespace vorex::test::hostile;

constexpr size_t kMB = size_t(1) << 20;

std::string numbered(const char *format, int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, i);
    return buf;
}

// Peak memory of a load may be a few copies of the file (the input buffer, the
// element's text, the record's copy), never more.
constexpr size_t kCopiesAllowed = 4;
constexpr size_t kSlack = 32 * kMB;  // the sanitizer's own bookkeeping

void expect_bounded_growth(size_t before, size_t file_size) {
    const size_t growth = peak_rss() > before ? peak_rss() - before : 0;
    std::printf("peak RSS growth %zu MB for a file of %zu MB\n", growth / kMB, file_size / kMB);
    EXPECT_LE(growth, kCopiesAllowed * file_size + kSlack);
}

}  // namespace

TEST(HostileGenerated, ThreeHundredEntriesAdmitTheFirst255AndReleaseTheRest) {
    in_child([] {
        TempTree tree;
        StreamedFile file(tree);
        file << "<daemon-table>\n";
        for (int i = 0; i < 300; ++i)
            file << "<daemon-entry><name>" << numbered("d%03d", i) << "</name><description>" << numbered("daemon %d", i)
                 << "</description><init-passthru><init-line>x</init-line></init-passthru></daemon-entry>\n";
        file << "</daemon-table>\n";
        file.close();
        EXPECT_EQ(daemon_control_max(), DCT_MAX_DAEMONS);
        expect_sound_daemon_table();
        EXPECT_EQ(std::string(dct_table[254]->dc_tag), "d254");
        EXPECT_EQ(daemon_control_find("d255"), nullptr);
        EXPECT_EQ(dct_table[DCT_MAX_DAEMONS], nullptr);
        EXPECT_EQ(dct_unsupported_count, 0) << "a full table leaves no trace of what it refused";
    });
}

TEST(HostileGenerated, ThreeHundredUnsupportedEntriesFillTheListAt256) {
    in_child([] {
        TempTree tree;
        StreamedFile file(tree);
        file << "<daemon-table>\n";
        for (int i = 0; i < 300; ++i)
            file << "<daemon-entry><name>" << numbered("u%03d", i) << "</name><product>vs24</product></daemon-entry>\n";
        file << "</daemon-table>\n";
        file.close();
        EXPECT_EQ(daemon_control_max(), 0);
        EXPECT_EQ(dct_unsupported_count, DCT_TABLE_SIZE);
        EXPECT_EQ(dct_daemon_unsupported("u255"), 1);
        EXPECT_EQ(dct_daemon_unsupported("u256"), 0);
        // An empty table loads again at the next query; the full list takes no more.
        EXPECT_EQ(daemon_control_max(), 0);
        EXPECT_EQ(dct_unsupported_count, DCT_TABLE_SIZE);
    });
}

TEST(HostileGenerated, SeventyPermissionEntriesFillSixtyFourRows) {
    in_child([] {
        TempTree tree;
        StreamedFile file(tree);
        file << "<definitions><require-table>\n";
        for (int i = 0; i < 70; ++i)
            file << "<require-entry><name>" << numbered("r%02d", i) << "</name><help>" << numbered("right %d", i)
                 << "</help><alias>" << numbered("a%02d", i) << "</alias></require-entry>\n";
        file << "</require-table></definitions>\n";
        file.close();
        require_init();
        expect_sound_require_table();
        ASSERT_EQ(require_count, REQUIRE_MAX);
        EXPECT_EQ(std::string(require_table[63].name), "r63");
        EXPECT_EQ(require_name_to_index("r63"), 63);
        EXPECT_EQ(require_name_to_index("r64"), -1);
        EXPECT_EQ(require_name_to_index("a69"), -1);
        uint64_t mask = 0;
        EXPECT_EQ(require_set_permbits("r00,r63", &mask), nullptr);
        EXPECT_EQ(mask, (uint64_t(1) << 63) | 1u);
    });
}

TEST(HostileGenerated, FortyConfigureEntriesFillSixtyFourRowsInPairs) {
    in_child([] {
        TempTree tree;
        StreamedFile file(tree);
        file << "<definitions><require-table>\n";
        for (int i = 0; i < 40; ++i)
            file << "<require-entry><name>" << numbered("c%02d", i) << "</name><help>h</help><view/><configure/></require-entry>\n";
        file << "</require-table></definitions>\n";
        file.close();
        require_init();
        expect_sound_require_table();
        ASSERT_EQ(require_count, REQUIRE_MAX);
        EXPECT_EQ(std::string(require_table[62].name), "c31");
        EXPECT_EQ(std::string(require_table[63].name), "c31-control");
        EXPECT_EQ(require_all_view, 0x5555555555555555u);
        EXPECT_EQ(require_all_control, 0xAAAAAAAAAAAAAAAAu);
    });
}

TEST(HostileGenerated, HundredThousandNestedElementsEndTheReadAndKeepWhatClosedBefore) {
    in_child([] {
        TempTree tree;
        StreamedFile file(tree);
        file << "<daemon-table><daemon-entry><name>outerd</name></daemon-entry>\n";
        file.repeat("<x>", 100000).repeat("</x>", 100000);
        file << "<daemon-entry><name>laterd</name></daemon-entry></daemon-table>\n";
        file.close();
        EXPECT_EQ(daemon_control_max(), 1);
        expect_sound_daemon_table();
        EXPECT_EQ(loaded_tags(), std::vector<std::string>{"outerd"});
    });
}

TEST(HostileGenerated, HundredThousandNestedEntriesAreAllReleased) {
    in_child([] {
        TempTree tree;
        StreamedFile file(tree);
        file << "<daemon-table>";
        file.repeat("<daemon-entry><name>deepd</name>", 100000).repeat("</daemon-entry>", 100000);
        file << "</daemon-table>\n";
        file.close();
        EXPECT_EQ(daemon_control_max(), 0);
        expect_sound_daemon_table();
    });
}

TEST(HostileGenerated, HundredThousandNestedPermissionEntries) {
    in_child([] {
        TempTree tree;
        StreamedFile file(tree);
        file << "<require-table><require-entry><name>first</name><help>h</help></require-entry>";
        file.repeat("<require-entry><name>deep</name>", 100000).repeat("</require-entry>", 100000);
        file << "</require-table>\n";
        file.close();
        require_init();
        expect_sound_require_table();
        ASSERT_EQ(require_count, 1);
        EXPECT_EQ(require_name_to_index("deep"), -1);
    });
}

TEST(HostileGenerated, AttributeOfTenMegabytesLarge) {
    TempTree tree;
    StreamedFile file(tree);
    file << "<daemon-table><daemon-entry><name>attrd</name><restart big=\"";
    file.repeat("a", 10 * kMB);
    file << "\" mode=\"hidden\"/></daemon-entry></daemon-table>\n";
    const size_t size = file.close();
    in_child([&] {
        const size_t before = peak_rss();
        EXPECT_EQ(daemon_control_max(), 1);
        expect_bounded_growth(before, size);
        expect_sound_daemon_table();
        EXPECT_EQ(dct_table[0]->dc_restart, 0) << "the word after the long one still counts";
    });
}

TEST(HostileGenerated, TextOfFiftyMegabytesInBoundedMemoryLarge) {
    TempTree tree;
    StreamedFile file(tree);
    file << "<daemon-table><daemon-entry><name>textd</name><description>  ";
    file.repeat("0123456789abcdef", 50 * kMB / 16);
    file << "  </description></daemon-entry></daemon-table>\n";
    const size_t size = file.close();
    in_child([&] {
        const size_t before = peak_rss();
        EXPECT_EQ(daemon_control_max(), 1);
        expect_bounded_growth(before, size);
        expect_sound_daemon_table();
        ASSERT_NE(dct_table[0]->dc_description, nullptr);
        EXPECT_EQ(std::strlen(dct_table[0]->dc_description), 50 * kMB);
    });
}

TEST(HostileGenerated, TextOfFiftyMegabytesOutsideEveryRowLarge) {
    TempTree tree;
    StreamedFile file(tree);
    file << "<daemon-table><daemon-entry><name>keptd</name></daemon-entry><junk>";
    file.repeat("&amp;&#65;xyz&lt;", 50 * kMB / 16);
    file << "</junk></daemon-table>\n";
    const size_t size = file.close();
    in_child([&] {
        const size_t before = peak_rss();
        EXPECT_EQ(daemon_control_max(), 1);
        expect_bounded_growth(before, size);
        EXPECT_EQ(loaded_tags(), std::vector<std::string>{"keptd"});
    });
}

namespace {

// The tags that a whole load of content admits, learnt in a child of its own.
std::vector<std::string> admitted_by_whole_load(const std::string &content) {
    TempTree tree;
    in_child([&] {
        use_only_file(tree, content);
        daemon_control_init();
        std::string tags;
        for (const std::string &tag : loaded_tags()) tags += tag + "\n";
        tree.write("tags.txt", tags);
    });
    std::vector<std::string> tags;
    const std::string all = read_file(tree.path("tags.txt"));
    for (size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) tags.push_back(all.substr(at, nl - at));
    return tags;
}

// A definition file and, for each cut, the tags of the entries that closed
// before it and that the whole file admits.
class CutSample {
public:
    explicit CutSample(std::string content) : content_(std::move(content)), admitted_(admitted_by_whole_load(content_)) {
        // Each entry of the samples begins with its name.
        const std::string open = "<name>", close = "</daemon-entry>";
        for (size_t at = content_.find("<daemon-entry>"); at != std::string::npos; at = content_.find("<daemon-entry>", at + 1)) {
            const size_t name = content_.find(open, at) + open.size();
            entries_.push_back({content_.substr(name, content_.find('<', name) - name), content_.find(close, at) + close.size()});
        }
    }
    const std::string &content() const { return content_; }
    size_t entries() const { return entries_.size(); }
    size_t admitted() const { return admitted_.size(); }

    std::vector<std::string> expected_at(size_t cut) const {
        std::vector<std::string> tags;
        for (const Entry &e : entries_)
            if (e.end <= cut && std::find(admitted_.begin(), admitted_.end(), e.tag) != admitted_.end()) tags.push_back(e.tag);
        std::sort(tags.begin(), tags.end());
        return tags;
    }

    void expect_prefix_keeps_closed_entries(size_t cut) const {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        in_child([&] {
            TempTree tree;
            use_only_file(tree, content_.substr(0, cut));
            daemon_control_init();
            expect_sound_daemon_table();
            std::vector<std::string> tags = loaded_tags();
            std::sort(tags.begin(), tags.end());
            EXPECT_EQ(tags, expected_at(cut));
        });
    }

private:
    struct Entry {
        std::string tag;
        size_t end;  // just past its closing tag
    };
    std::string content_;
    std::vector<std::string> admitted_;
    std::vector<Entry> entries_;
};

void expect_every_cut_keeps_closed_entries(const CutSample &sample) {
    for (size_t cut = 0; cut <= sample.content().size(); ++cut) {
        sample.expect_prefix_keeps_closed_entries(cut);
        if (testing::Test::HasFailure()) break;  // one broken offset tells enough
    }
}

}  // namespace

TEST(HostileGenerated, SampleTreeFileCutAtEveryOffsetKeepsTheEntriesClosedBeforeTheCut) {
    const CutSample sample(read_file(std::string(VOREX_SOURCE_DIR) + "/examples/sysroot/usr/lib/dd/chassis.dml"));
    ASSERT_EQ(sample.entries(), 8u);
    ASSERT_EQ(sample.admitted(), 7u) << "all but the fabric manager run on the vx480";
    expect_every_cut_keeps_closed_entries(sample);
}

TEST(HostileGenerated, EveryKindOfElementCutAtEveryOffsetKeepsTheEntriesClosedBeforeTheCut) {
    const CutSample sample(fixture("sample_entries.dml"));
    ASSERT_EQ(sample.entries(), 5u);
    ASSERT_EQ(sample.admitted(), 4u);
    expect_every_cut_keeps_closed_entries(sample);
}

TEST(HostileGenerated, TruncationInsideEntriesReleasesTheOpenRecords) {
    const CutSample sample(fixture("sample_entries.dml"));
    for (const char *mark : {"<name>cmdd", "route-cache", "<init-product>vx960", "CDATA[/etc", "<pid>-1"}) {
        const size_t at = sample.content().find(mark);
        ASSERT_NE(at, std::string::npos) << mark;
        sample.expect_prefix_keeps_closed_entries(at + std::string(mark).size());
    }
}

namespace {

// Rows of require_duplicates.dml: a configure entry (two rows), then a plain one.
void expect_permission_prefix_keeps_closed_rows(const std::string &sample, size_t cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    const std::string close = "</require-entry>";
    const size_t first = sample.find(close) + close.size();
    const size_t second = sample.find(close, first) + close.size();
    in_child([&] {
        TempTree tree;
        use_only_file(tree, sample.substr(0, cut));
        require_init();
        expect_sound_require_table();
        EXPECT_EQ(require_count, cut < first ? 0 : cut < second ? 2 : 3);
    });
}

}  // namespace

TEST(HostileGenerated, PermissionFileCutAtEveryOffsetKeepsTheRowsClosedBeforeTheCut) {
    const std::string sample = fixture("require_duplicates.dml");
    for (size_t cut = 0; cut <= sample.size(); ++cut) {
        expect_permission_prefix_keeps_closed_rows(sample, cut);
        if (testing::Test::HasFailure()) break;
    }
}

TEST(HostileGenerated, PermissionFileCutInsideEntriesReleasesTheOpenRow) {
    const std::string sample = fixture("require_duplicates.dml");
    for (const char *mark : {"<name>interface", "<help>first", "<view/>", "<name>trace", "<ui-hidden/>"}) {
        const size_t at = sample.find(mark);
        ASSERT_NE(at, std::string::npos) << mark;
        expect_permission_prefix_keeps_closed_rows(sample, at + std::string(mark).size());
    }
}
