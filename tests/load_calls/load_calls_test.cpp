// The platform functions that the library imports, called by a cold load of
// both tables from a tree of odd entries, in order and with what they
// answered, against a recorded expectation. A real platform may answer
// differently from one call to the next, so a faster load must still ask the
// same questions as often, and open the same paths in the same order.
//
// The expectation (tests/data/load_calls/edge_tree.calls) is one call a line,
// the tree's root written $ROOT. A directory's entries come in the order the
// file system lists them, so the calls made for each entry are given as a
// block ("entry NAME") inside "listing DIR" ... "end", and the blocks are put
// in the order this program's own listing of DIR gives.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/interposition.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/log.h"
#include "vorex/platform/path.h"
#include "vorex/platform/product.h"
#include "vorex/platform/xml.h"

namespace {

// Plain data: the library calls some of these from its constructor, before
// this program's initialisers have run.
std::vector<std::string> *g_calls = nullptr;
const std::string *g_root = nullptr;
// When set, path_kestova_prefix gives these answers in turn instead.
const std::vector<std::string> *g_prefix_answers = nullptr;
size_t g_prefix_calls = 0;


std::string rooted(std::string text) {
    if (g_root && !g_root->empty()) {
        for (size_t at = text.find(*g_root); at != std::string::npos;
             at = text.find(*g_root, at + 5))
            text.replace(at, g_root->size(), "$ROOT");
    }
    return text;
}

void record(const std::string &call) {
    if (g_calls) g_calls->push_back(rooted(call));
}

std::string quoted(const char *s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

std::string answer(int32_t v) { return std::to_string(v); }

}  // namespace

extern "C" {

const char *path_kestova_prefix(void) {
    VOREX_NEXT(path_kestova_prefix);
    const char *prefix = next_path_kestova_prefix();
    if (g_prefix_answers && !g_prefix_answers->empty()) {
        // One buffer for every answer, as a service may keep it.
        static char answer[1024];
        const std::string &next = (*g_prefix_answers)[g_prefix_calls++ % g_prefix_answers->size()];
        std::snprintf(answer, sizeof answer, "%s", next.c_str());
        prefix = answer;
    }
    record(std::string("path_kestova_prefix -> ") + quoted(prefix));
    return prefix;
}

int32_t platform_hook_call(const char *name, platform_hook_arg_t *args, int32_t *reply) {
    VOREX_NEXT(platform_hook_call);
    std::string call = std::string("platform_hook_call ") + quoted(name) + " (";
    for (const platform_hook_arg_t *a = args; a && a->type != 0; ++a) {
        call += std::string(a == args ? "" : ", ") + quoted(a->name) + " type " +
                std::to_string(a->type);
        if (a->type == PH_ARG_STR || a->type == PH_ARG_PATH)
            call += " " + quoted(reinterpret_cast<const char *>(a->value));
        else if (a->type == PH_ARG_INT)
            call += " " + std::to_string(a->value);
    }
    call += reply ? ") reply" : ") no reply";
    const int32_t r = next_platform_hook_call(name, args, reply);
    record(call + " -> " + answer(r) + (reply ? " reply " + answer(*reply) : ""));
    return r;
}

uint32_t product_model_or_base_model(void) {
    VOREX_NEXT(product_model_or_base_model);
    const uint32_t model = next_product_model_or_base_model();
    record("product_model_or_base_model -> " + std::to_string(model));
    return model;
}

const product_info_t *product_info_by_name_or_desc(const char *name) {
    VOREX_NEXT(product_info_by_name_or_desc);
    const product_info_t *p = next_product_info_by_name_or_desc(name);
    record("product_info_by_name_or_desc " + quoted(name) + " -> " +
           (p ? std::to_string(p->id) : "null"));
    return p;
}

fbuf_t *fbuf_open(const char *path) {
    VOREX_NEXT(fbuf_open);
    fbuf_t *fb = next_fbuf_open(path);
    record("fbuf_open " + quoted(path) + " -> " + (fb ? "handle" : "null"));
    return fb;
}

void fbuf_close(fbuf_t *fb) {
    VOREX_NEXT(fbuf_close);
    record(std::string("fbuf_close ") + (fb ? "handle" : "null"));
    next_fbuf_close(fb);
}

// The message as the platform would log it; the stand-in's sink is not needed.
void logging(int32_t level, const char *fmt, ...) {
    char message[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    record("logging " + std::to_string(level) + " " + quoted(message));
}

#define VOREX_CHASSIS_QUERY(fn)                      \
    int32_t fn(void) {                               \
        VOREX_NEXT(fn);                                    \
        const int32_t r = next_##fn();               \
        record(std::string(#fn " -> ") + answer(r)); \
        return r;                                    \
    }
VOREX_CHASSIS_QUERY(nmchassis_get_protocol_group)
VOREX_CHASSIS_QUERY(nmchassis_is_re_protocol_master)
VOREX_CHASSIS_QUERY(nmchassis_is_re_protocol_backup)
VOREX_CHASSIS_QUERY(nmchassis_is_re_protocol_blank)
VOREX_CHASSIS_QUERY(nmchassis_is_lcc)
VOREX_CHASSIS_QUERY(mcontrol_is_global_chassis)
VOREX_CHASSIS_QUERY(mcontrol_re_is_master)
VOREX_CHASSIS_QUERY(mcontrol_re_is_backup)
VOREX_CHASSIS_QUERY(mcontrol_is_fpc)
#undef VOREX_CHASSIS_QUERY

}  // extern "C"

namespace {

namespace fs = std::filesystem;

constexpr const char *kEntry = R"(    <daemon-entry>
      <name>%s</name>
      <product>vx480 vx960 nosuch</product>
    </daemon-entry>
)";

// A file with one daemon entry and one permission row, both named name.
std::string definitions(const std::string &name) {
    char entry[256];
    std::snprintf(entry, sizeof entry, kEntry, name.c_str());
    return "<?xml version=\"1.0\"?>\n<definitions>\n  <daemon-table>\n" + std::string(entry) +
           "  </daemon-table>\n  <require-table>\n    <require-entry><name>" + name +
           "</name><help>" + name +
           " &amp; more</help><view/></require-entry>\n  </require-table>\n"
           "</definitions>\n";
}

// The tree: below usr/lib/dd one of each odd entry, opt/lib/dd listable but
// not searchable, and the relative override directory "over". The library
// lists $ROOT/over but looks its files up as "$ROOT" "over/NAME", so both
// directories exist and differ.
class EdgeTree {
  public:
    EdgeTree() {
        char dir[] = "/tmp/vorex-load-calls-XXXXXX";
        if (!mkdtemp(dir)) return;
        base_ = dir;
        root_ = base_ + "/root";
        chmod(base_.c_str(), 0755);
        for (const char *d : {"/root/usr/lib/dd/subdir.dml", "/root/opt/lib/dd", "/root/over",
                              "/rootover", "/files"})
            fs::create_directories(base_ + d);
        file("/root/usr/lib/dd/base.dml", definitions("alpha"));
        file("/root/usr/lib/dd/plain.dml", definitions("bravo"));
        file("/root/usr/lib/dd/broken.dml",
             "<definitions><daemon-table><daemon-entry><name>charlie</name></daemon-entry>"
             "</daemon-tables></definitions>\n");
        file("/root/usr/lib/dd/locked.dml", definitions("delta"), 0000);
        file("/root/usr/lib/dd/notes.txt", definitions("echo"));
        file("/root/usr/lib/dd/.hidden.dml", definitions("foxtrot"));
        file("/root/usr/lib/dd/subdir.dml/inner.dml", definitions("golf"));
        file("/files/linked.xml", definitions("hotel"));
        link("../../../../files/linked.xml", "/root/usr/lib/dd/linked.dml");
        link("../../../../files/nowhere.xml", "/root/usr/lib/dd/dangling.dml");
        link("../../../../files/nowhere.xml", "/root/usr/lib/dd/fixed.dml");
        ok_ = ok_ && mkfifo((base_ + "/root/usr/lib/dd/pipe.dml").c_str(), 0644) == 0;
        file("/root/opt/lib/dd/sealed.dml", definitions("india"));
        file("/root/over/fixed.dml", definitions("juliett"));
        file("/root/over/over-a.dml", definitions("kilo"));
        file("/root/over/over-b.dml", definitions("lima"));
        file("/rootover/fixed.dml", definitions("mike"));
        file("/rootover/over-a.dml", definitions("november"));
        // Listable, not searchable, by the owner and by anyone else.
        ok_ = ok_ && chmod((root_ + "/opt/lib/dd").c_str(), 0444) == 0;
    }

    ~EdgeTree() {
        if (base_.empty()) return;
        chmod((root_ + "/opt/lib/dd").c_str(), 0755);
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    bool ok() const { return ok_ && !base_.empty(); }
    const std::string &root() const { return root_; }

  private:
    void file(const std::string &at, const std::string &text, mode_t mode = 0644) {
        std::ofstream(base_ + at, std::ios::binary) << text;
        ok_ = ok_ && chmod((base_ + at).c_str(), mode) == 0;
    }

    void link(const char *target, const std::string &at) {
        ok_ = ok_ && symlink(target, (base_ + at).c_str()) == 0;
    }

    std::string base_, root_;
    bool ok_ = true;
};

// Root reads what mode 0000 forbids and searches what lacks x, so the load
// runs as an unprivileged user then: the odd entries stay odd.
class Unprivileged {
  public:
    Unprivileged() : was_root_(geteuid() == 0) {
        if (was_root_) ok_ = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~Unprivileged() {
        if (was_root_) {
            if (seteuid(0) != 0 || setegid(0) != 0) std::abort();
        }
    }
    bool ok() const { return ok_; }

  private:
    bool was_root_;
    bool ok_ = true;
};

std::vector<std::string> listing(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// The expected calls, the blocks of each listing in the order of the file
// system's own listing.
std::vector<std::string> expected_calls(const std::string &root) {
    std::ifstream in(VOREX_LOAD_CALLS_EXPECTED);
    EXPECT_TRUE(in) << "cannot read " << VOREX_LOAD_CALLS_EXPECTED;
    std::vector<std::string> calls;
    std::string line, dir, entry;
    std::map<std::string, std::vector<std::string>> blocks;
    bool in_listing = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.starts_with("listing ")) {
            in_listing = true;
            dir = line.substr(8);
            blocks.clear();
            entry.clear();
        } else if (in_listing && line.starts_with("entry ")) {
            entry = line.substr(6);
            blocks[entry];
        } else if (in_listing && line == "end") {
            in_listing = false;
            for (const std::string &name : listing(root + "/" + dir)) {
                auto b = blocks.find(name);
                if (b == blocks.end()) {
                    ADD_FAILURE() << "the expectation has no entry " << name << " in listing "
                                  << dir;
                    continue;
                }
                calls.insert(calls.end(), b->second.begin(), b->second.end());
                blocks.erase(b);
            }
            for (const auto &b : blocks) ADD_FAILURE() << dir << " lists no " << b.first;
        } else if (in_listing) {
            EXPECT_FALSE(entry.empty()) << "a call before the first entry of listing " << dir;
            blocks[entry].push_back(line);
        } else {
            calls.push_back(line);
        }
    }
    EXPECT_FALSE(in_listing) << "listing " << dir << " has no end";
    return calls;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines) s += l + "\n";
    return s;
}

TEST(LoadCalls, ColdLoadOfAnEdgeTreeAsksThePlatformAsRecorded) {
    EdgeTree tree;
    ASSERT_TRUE(tree.ok()) << "could not build the tree";
    const std::string root = tree.root();
    path_set_kestova_prefix(root.c_str());
    ASSERT_NE(dct_set_daemon_control_path("over"), nullptr);

    std::vector<std::string> calls;
    {
        Unprivileged as_nobody;
        // Without an id of its own to take (an id map of a container), root
        // would read the unreadable entries: the recorded calls would not hold.
        if (!as_nobody.ok()) GTEST_SKIP() << "runs as root and cannot take the id 65534";
        g_root = &root;
        g_calls = &calls;
        daemon_control_init();
        require_init();
        g_calls = nullptr;
    }
    // What the tables hold, after the calls: the queries load nothing more.
    std::string daemons = "daemons";
    for (int32_t i = 0; i < dct_count; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        daemons += std::string(" ") + (d && d->dc_tag ? d->dc_tag : "-");
    }
    std::string rows = "require rows";
    for (int32_t i = 0; i < require_max(); ++i) {
        const char *name = require_name(i);
        rows += std::string(" ") + (name ? name : "-");
    }
    calls.push_back(daemons);
    calls.push_back("unsupported " + std::to_string(dct_unsupported_count));
    calls.push_back(rows);
    g_root = nullptr;

    const std::vector<std::string> expected = expected_calls(root);
    EXPECT_EQ(joined(calls), joined(expected))
        << "the calls as made, in the listing order of this machine";
}

// A prefix that changes from one call to the next: the directory is listed
// below one root, its files are located below the other, which holds none of
// them, every other time. A file is opened only where its path leads to it.
TEST(LoadCalls, APrefixThatChangesAfterTheListingOpensOnlyFilesThatAreThere) {
    char dir[] = "/tmp/vorex-load-calls-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string base = dir;
    const std::vector<std::string> roots = {base + "/a", base + "/b"};
    for (const std::string &root : roots) {
        fs::create_directories(root + "/usr/lib/dd");
        std::ofstream(root + "/usr/lib/dd/base.dml") << definitions("base-" + root.substr(base.size() + 1));
        for (int i = 0; i < 6; ++i) {
            const std::string name = root.substr(base.size() + 1) + std::to_string(i);
            std::ofstream(root + "/usr/lib/dd/" + name + ".dml") << definitions(name);
        }
    }
    // Like the test above, this one wants a process of its own (ctest runs each
    // apart): a table loads once per process.
    std::vector<std::string> calls;
    g_prefix_answers = &roots;
    g_calls = &calls;
    daemon_control_init();
    require_init();
    g_calls = nullptr;
    g_prefix_answers = nullptr;
    std::error_code ec;
    fs::remove_all(base, ec);
    size_t opened = 0;
    for (const std::string &c : calls) {
        if (!c.starts_with("fbuf_open ")) continue;
        ++opened;
        EXPECT_TRUE(c.ends_with("-> handle")) << c;
    }
    // Each load opens its base.dml and some of the listed files.
    EXPECT_GT(opened, 2u);
}

}  // namespace
