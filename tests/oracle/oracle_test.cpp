// The mutation oracle: every mutant of the sample and mistake trees is loaded
// by the library and checked by dctl, and what check says must agree with
// what the library does.
//   (a) tables that differ from the unmutated tree's come with a diagnostic at a site of the mutation;
//   (b) what check says is ignored, has no effect or is not read can be taken out without a change
//       to the tables;
//   (c) the language server publishes for a document what check says of that file;
//   (d) check FILE says of the file what a check of the whole tree says of it;
//   (e) a file that the library does not read is named by check, in the tree and alone;
//   (f) a mistake of a kind that is never meant is named at its site, even where the tables hide it;
//   (g) where check says the library reads a thing as if it stood elsewhere, moving it there leaves
//       the tables as they are.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "mutations.h"
#include "probes.h"

namespace vorex::oracle {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr std::string_view kDefinitionDirs[] = {"usr/lib/dd/", "opt/lib/dd/"};

// clang-format off
struct BaseDir { std::string_view name, dir; };
constexpr BaseDir kBases[] = {
    {"sample",           VOREX_SOURCE_DIR "/examples/sysroot"},
    {"tree",             VOREX_TEST_DATA_DIR "/tools/tree"},
    {"mistakes/nested",  VOREX_TEST_DATA_DIR "/tools/mistakes/nested"},
    {"mistakes/places",  VOREX_TEST_DATA_DIR "/tools/mistakes/places"},
    {"mistakes/tables",  VOREX_TEST_DATA_DIR "/tools/mistakes/tables"},
    {"mistakes/values",  VOREX_TEST_DATA_DIR "/tools/mistakes/values"},
    {"mistakes/words",   VOREX_TEST_DATA_DIR "/tools/mistakes/words"},
};

// Kinds exempt from (a) when check says nothing new of the mutant (no problem at
// a new place): edits of a value that the author may well mean, so a change of
// the tables is the point.
struct Exemption { std::string_view kind, reason; };
constexpr Exemption kExemptions[] = {
    {"attribute-swap",       "hidden and exclude are both words that the library reads: the swap is a plain edit"},
    {"comma-in-daemon-name", "a comma parts no daemon name: the library and its name lists keep it as written"},
};

// Kinds held to (f): what the author wrote means something that the library
// does not do, whether or not the tables change.
struct NeverMeant { std::string_view kind, reason; };
constexpr NeverMeant kNeverMeant[] = {
    {"presence-text",         "a presence flag with the text 0, no or false is set all the same"},
    {"presence-value",        "a presence flag with a value is set all the same, its word read without the value"},
    {"number-junk",           "the library reads the leading digits and drops the rest"},
    {"attribute-typo",        "an attribute word that is neither hidden nor exclude"},
    {"attribute-case",        "the words are compared with their case"},
    {"separator-in-name",     "name lists cut a name at a blank, a tab or a comma"},
    {"separator-in-products", "a product list cut in a name names other products, or none"},
    {"separator-swap-in-products", "a tab or line end does not part two products: the library reads one name"},
};

// Findings of dctl as it stands, each with why; a finding that no row names
// fails the test. Kind "*": every kind, for a fault that a base tree holds.
struct Expected { std::string_view property, kind, reason; };
const std::vector<Expected> kExpectedFailures = {
};
// clang-format on

// Messages that say the thing at their place makes no difference to the tables.
bool says_no_effect(std::string_view message) {
    for (std::string_view words : {"is ignored", "ignores it", "has no effect", "is not read", "are not read",
                                   "not read:", "drops it", "reads nothing of it"})
        if (message.find(words) != std::string_view::npos) return true;
    return false;
}

// The attribute word that a message names ("attribute word "hiden" of ..."), or "".
std::string attribute_word(std::string_view message) {
    constexpr std::string_view lead = "attribute word \"";
    size_t at = message.find(lead);
    if (at == std::string_view::npos) return "";
    at += lead.size();
    return std::string(message.substr(at, message.find('"', at) - at));
}

// "... (opened at FILE:LINE:COLUMN)" in a message: the place, its file below root.
bool opened_at(std::string_view message, const std::string &root, std::string &file, uint32_t &line,
               uint32_t &column) {
    constexpr std::string_view lead = "(opened at ";
    size_t at = message.find(lead);
    if (at == std::string_view::npos) return false;
    std::string_view place = message.substr(at + lead.size());
    place = place.substr(0, place.find(')'));
    size_t c = place.rfind(':'), l = place.rfind(':', c - 1);
    if (c == std::string_view::npos || l == std::string_view::npos) return false;
    file = std::string(place.substr(0, l));
    if (file.starts_with(root + "/")) file = file.substr(root.size() + 1);
    line = uint32_t(std::stoul(std::string(place.substr(l + 1, c - l - 1))));
    column = uint32_t(std::stoul(std::string(place.substr(c + 1))));
    return true;
}

struct Finding {
    std::string property, kind, example;
};

struct BaseFacts {
    std::string tables;
    std::vector<Problem> problems;
};

std::vector<Problem> at_file(const std::vector<Problem> &all, const std::string &file) {
    std::vector<Problem> out;
    for (const Problem &p : all)
        if (p.file == file) out.push_back(p);
    std::sort(out.begin(), out.end());
    return out;
}

std::string listed(const std::vector<Problem> &ps) {
    if (ps.empty()) return "nothing";
    std::string out;
    for (size_t i = 0; i < ps.size() && i < 3; ++i) out += (i ? " | " : "") + ps[i].text();
    if (ps.size() > 3) out += " | ...";
    return out;
}

bool at_site(const std::vector<Problem> &problems, const Mutant &m) {
    return std::any_of(problems.begin(), problems.end(), [&](const Problem &p) {
        return std::any_of(m.sites.begin(), m.sites.end(), [&](const Site &s) {
            return p.file == s.file && (s.first == 0 || (p.line >= s.first && p.line <= s.last));
        });
    });
}

bool is_text(const Tree &tree, const std::string &file) {
    auto it = tree.find(file);
    return it != tree.end() && it->second.kind == FileKind::kText;
}

// The files a load meets; the stand-ins for binaries and configuration are no definitions.
bool in_definition_dirs(const std::string &rel) {
    return std::any_of(std::begin(kDefinitionDirs), std::end(kDefinitionDirs),
                       [&](std::string_view d) { return rel.starts_with(d); });
}

bool has_odd_file(const Tree &tree) {
    return std::any_of(tree.begin(), tree.end(), [](const auto &f) { return f.second.kind != FileKind::kText; });
}

class Worker {
  public:
    explicit Worker(std::string dir) : dir_(std::move(dir)), root_(dir_ + "/t") {}

    BaseFacts facts(const Base &base) {
        write_tree(root_, base.tree, true);
        return {library_tables(root_), dctl_check(root_, "").problems};
    }

    void run(const Mutant &m, const BaseFacts &base, std::vector<Finding> &found) {
        auto finding = [&](std::string property, std::string detail) {
            found.push_back({std::move(property), std::string(m.kind), m.what + ": " + detail});
        };
        write_tree(root_, m.tree, false);
        // The library's tables of a tree with a FIFO or device are those of the tree without it.
        std::string tables = library_tables(root_);
        if (has_odd_file(m.tree)) write_tree(root_, m.tree, true);
        CheckRun whole = dctl_check(root_, "");
        if (!whole.failure.empty()) return finding("check-runs", whole.failure);

        if (m.kind != "none" && tables != base.tables) {
            bool exempt = std::any_of(std::begin(kExemptions), std::end(kExemptions),
                                      [&](const Exemption &e) { return e.kind == m.kind; });
            // Nothing new to say: the same places, whatever their messages quote of the value.
            auto places = [](const std::vector<Problem> &ps) {
                std::vector<std::string> out;
                for (const Problem &p : ps)
                    out.push_back(p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + p.severity);
                std::sort(out.begin(), out.end());
                return out;
            };
            std::vector<std::string> now = places(whole.problems), before = places(base.problems);
            if (!at_site(whole.problems, m) && !(exempt && now == before))
                finding("a", "the tables differ, and check says at the site: " +
                                 listed(at_file(whole.problems, m.sites.front().file)));
        }
        if (std::any_of(std::begin(kNeverMeant), std::end(kNeverMeant),
                        [&](const NeverMeant &n) { return n.kind == m.kind; }) &&
            !at_site(whole.problems, m) && reads_element(m, tables))
            finding("f", "check says at the site: " + listed(at_file(whole.problems, m.sites.front().file)));

        for (const Problem &p : whole.problems) {
            if (!says_no_effect(p.message)) continue;
            if (m.kind != "none" && std::find(base.problems.begin(), base.problems.end(), p) != base.problems.end())
                continue;  // the unmutated tree's own, proven once
            Tree reduced = m.tree;
            if (p.line == 0) {
                reduced.erase(p.file);
            } else if (!remove_at(reduced, p.file, p.line, p.column, attribute_word(p.message))) {
                finding("b", "nothing to take out at " + p.text());
                continue;
            }
            write_tree(root_, reduced, false);
            if (library_tables(root_) != tables) finding("b", "taking it out changes the tables: " + p.text());
            reduced_ = true;
        }

        for (const Problem &p : whole.problems) {
            if (m.kind != "none" && std::find(base.problems.begin(), base.problems.end(), p) != base.problems.end())
                continue;
            Tree moved = m.tree;
            std::string group_file;
            uint32_t line = 0, column = 0;
            if (p.message.find("the library reads what it holds into the") != std::string::npos &&
                (p.message.starts_with("unknown element") || p.message.starts_with("<require-entry> inside"))) {
                if (!unwrap_at(moved, p.file, p.line, p.column)) {
                    finding("g", "nothing to unwrap at " + p.text());
                    continue;
                }
            } else if (p.message.starts_with("<init-line>") &&  // products moved in would change what is pruned
                       p.message.find("the last group before it") != std::string::npos &&
                       opened_at(p.message, root_, group_file, line, column)) {
                // Moved into the group, it would come before what an earlier member outside appended.
                bool earlier = std::any_of(whole.problems.begin(), whole.problems.end(), [&](const Problem &q) {
                    return q.file == p.file && q.line < p.line && q.message.find("the last group before it") != std::string::npos &&
                           q.message.substr(q.message.find("(opened at")) == p.message.substr(p.message.find("(opened at"));
                });
                if (earlier) continue;
                if (group_file != p.file || !move_into(moved, p.file, p.line, p.column, line, column)) {
                    finding("g", "no group to move it into: " + p.text());
                    continue;
                }
            } else {
                continue;
            }
            write_tree(root_, moved, false);
            reduced_ = true;
            if (library_tables(root_) != tables) finding("g", "moving it there changes the tables: " + p.text());
        }

        std::vector<std::string> files;
        if (m.kind == "none") {
            for (const auto &[rel, body] : m.tree)
                if (body.kind == FileKind::kText && in_definition_dirs(rel)) files.push_back(rel);
        } else {
            files.push_back(m.file);
        }
        if (reduced_) write_tree(root_, m.tree, true);
        reduced_ = false;
        for (const std::string &file : files) {
            CheckRun single = dctl_check(root_, file);
            if (!single.failure.empty()) {
                finding("check-runs", "check " + file + ": " + single.failure);
                continue;
            }
            std::vector<Problem> alone = at_file(single.problems, file), in_tree = at_file(whole.problems, file);
            if (alone != in_tree)
                finding("d", "check " + file + " says " + listed(alone) + "; the tree check says " + listed(in_tree));
            if (m.unread && (alone.empty() || in_tree.empty()))
                finding("e", "the library does not read " + file + "; check " + file + " says " + listed(alone) +
                                 ", the tree check " + listed(in_tree));
            if (is_text(m.tree, file)) {
                std::vector<Problem> published = lsp_.diagnostics(root_, root_ + "/" + file, m.tree.at(file).text).problems;
                std::sort(published.begin(), published.end());
                for (Problem &p : alone)
                    if (p.line == 0) p.line = p.column = 1;  // a whole-file problem stands at the start
                std::sort(alone.begin(), alone.end());
                if (published != alone)
                    finding("c", "the language server publishes " + listed(published) + "; check " + file + " says " +
                                     listed(alone));
            }
        }
    }

  private:
    // Whether the tables change without the mutated element: what the library
    // does not read at all (an entry after the end of its table) holds no mistake.
    bool reads_element(const Mutant &m, const std::string &tables) {
        if (m.element_line == 0) return true;
        Tree without = m.tree;
        if (!remove_at(without, m.file, m.element_line, m.element_column, "")) return true;
        write_tree(root_, without, false);
        reduced_ = true;
        return library_tables(root_) != tables;
    }

    std::string dir_, root_;
    bool reduced_ = false;  // the tree on disk is a reduced one of (b)
    LspSession lsp_;
};

std::vector<Base> bases() {
    std::vector<Base> out;
    for (const BaseDir &b : kBases) out.push_back(read_base(std::string(b.name), std::string(b.dir)));
    return out;
}

// Every mutant of every base in one order, each with the index of its base.
// Made again where used: a worker keeps one file's mutants of one kind at a time.
template <typename F>
void each_mutant(const std::vector<Base> &bs, F &&f) {
    size_t index = 0;
    for (size_t b = 0; b < bs.size(); ++b) {
        f(index++, b, unmutated(bs[b]));
        for (const MutationKind &kind : mutation_kinds())
            for (const auto &[rel, body] : bs[b].tree) {
                if (!in_definition_dirs(rel) || !rel.ends_with(".dml")) continue;
                std::vector<Mutant> made;
                kind.make(bs[b], rel, kind.name, made);
                for (Mutant &m : made) f(index++, b, std::move(m));
            }
    }
}

#ifndef VOREX_ORACLE_STRIDE
#define VOREX_ORACLE_STRIDE 1
#endif
// Which mutants run: every one, or every n-th under a slow build.
constexpr size_t kStride = VOREX_ORACLE_STRIDE;

unsigned worker_count() {
    if (const char *env = std::getenv("VOREX_ORACLE_JOBS")) return std::max(1, std::atoi(env));
    return std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
}

TEST(MutationOracle, CheckAgreesWithTheLibrary) {
    const std::vector<Base> bs = bases();
    size_t mutants = 0;
    std::map<std::string_view, size_t> per_kind;
    each_mutant(bs, [&](size_t i, size_t, const Mutant &m) {
        if (i % kStride != 0) return;
        ++mutants;
        ++per_kind[m.kind];
    });
    const unsigned workers = worker_count();
    char dir[] = "/tmp/vorex-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    auto started = std::chrono::steady_clock::now();

    std::vector<pid_t> pids;
    for (unsigned w = 0; w < workers; ++w) {
        std::fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            json out = json::array();
            try {
                Worker worker(std::string(dir) + "/w" + std::to_string(w));
                std::map<size_t, BaseFacts> facts;
                std::vector<Finding> found;
                each_mutant(bs, [&](size_t i, size_t b, const Mutant &m) {
                    if (i % kStride != 0 || i / kStride % workers != w) return;
                    if (!facts.count(b)) facts[b] = worker.facts(bs[b]);
                    worker.run(m, facts[b], found);
                });
                for (const Finding &f : found) out.push_back({f.property, f.kind, f.example});
            } catch (const std::exception &e) {
                out.push_back({"worker", "-", e.what()});
            }
            std::ofstream(std::string(dir) + "/w" + std::to_string(w) + ".json") << out.dump();
            _exit(0);
        }
        pids.push_back(pid);
    }
    std::vector<Finding> found;
    for (unsigned w = 0; w < workers; ++w) {
        int status = 0;
        waitpid(pids[w], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << w << " ended with " << status;
        std::ifstream in(std::string(dir) + "/w" + std::to_string(w) + ".json");
        json list = json::parse(in, nullptr, false);
        if (list.is_array())
            for (const json &f : list) found.push_back({f[0], f[1], f[2]});
        else
            ADD_FAILURE() << "worker " << w << " left no findings";
    }
    fs::remove_all(dir);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu mutants of %zu kinds over %zu trees, %u workers, %.1f s\n", mutants, mutation_kinds().size(),
                bs.size(), workers, seconds);
    for (const auto &[kind, n] : per_kind) std::printf("  %-24.*s %zu\n", int(kind.size()), kind.data(), n);

    // Findings by property and kind: counted, a few examples each.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> groups;
    for (const Finding &f : found) groups[{f.property, f.kind}].push_back(f.example);
    for (const auto &[key, examples] : groups) {
        bool expected = std::any_of(kExpectedFailures.begin(), kExpectedFailures.end(), [&](const Expected &e) {
            return e.property == key.first && (e.kind == key.second || e.kind == "*");
        });
        std::string text = "(" + key.first + ") " + key.second + ": " + std::to_string(examples.size()) +
                           " mutants" + (expected ? " [expected]" : "");
        static const size_t shown = std::getenv("VOREX_ORACLE_EXAMPLES") ? size_t(std::atoi(std::getenv("VOREX_ORACLE_EXAMPLES"))) : 3;
        for (size_t i = 0; i < examples.size() && i < shown; ++i) text += "\n    " + examples[i];
        if (expected)
            std::printf("%s\n", text.c_str());
        else
            ADD_FAILURE() << text;
    }
    for (const Expected &e : kExpectedFailures)
        if (std::none_of(groups.begin(), groups.end(), [&](const auto &g) {
                return g.first.first == e.property && (g.first.second == e.kind || e.kind == "*");
            }))
            std::printf("expected failure (%.*s) %.*s no longer happens: take its row out\n", int(e.property.size()),
                        e.property.data(), int(e.kind.size()), e.kind.data());
}

}  // namespace

}  // namespace vorex::oracle
