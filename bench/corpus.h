// A definition tree as a system ships it, generated from a fixed seed: the same
// bytes on every machine (std::mt19937's raw output is fixed by the standard;
// its distributions are not, so none is used).
//
// The default tree is a full system: 255 daemon entries over 40 files and 64
// permission rows, with every element that the daemon-table and require-table
// sections know. The large tree has the same shape, about 20 MB of it, for the
// tokenizer. Both are well-formed XML, so the reference parsers take them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dice.h"

namespace vorex::bench {

struct CorpusFile {
    std::string path;  // below the install root, e.g. "usr/lib/dd/base.dml"
    std::string text;
};

struct CorpusShape {
    int files = 40;      // daemon-table files, base.dml and fixed.dml included
    int daemons = 255;   // daemon entries in all
    uint32_t seed = 480;
};

inline constexpr CorpusShape kDefaultShape{};
// About 20 MB: the same files, each with many more entries.
inline constexpr CorpusShape kLargeShape{40, 52000, 960};

namespace detail {

using vorex::test::Dice;

// The daemons of our catalogue first (their external identifiers resolve),
// then made-up service daemons. "none" (slot 0) is no catalogue daemon.
inline constexpr int kCatalogueTags = 1
#define VOREX_DAEMON(id, number, tag, package, area) +1
#include "daemon_catalogue.inc"
#undef VOREX_DAEMON
    ;

inline std::vector<std::string> daemon_tags(int count) {
    std::vector<std::string> tags{"none"};
#define VOREX_DAEMON(id, number, tag, package, area) tags.emplace_back(tag);
#include "daemon_catalogue.inc"
#undef VOREX_DAEMON
    for (int i = 0; int(tags.size()) < count; ++i) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "svc%05dd", i);
        tags.emplace_back(tag);
    }
    tags.resize(size_t(count));
    return tags;
}

// clang-format off
// The reserved constants and the tags that carry them.
struct Reserved { std::string_view tag, constant; };
inline constexpr Reserved kReserved[] = {
    { "none",  "DAE_NONE"  }, { "cmdd",  "DAE_CMDD"  }, { "cfgmd", "DAE_CFGMD" },
    { "chsd",  "DAE_CHSD"  }, { "ifcd",  "DAE_IFCD"  }, { "rtmd",  "DAE_RTMD"  },
    { "evtd",  "DAE_EVTD"  }, { "almd",  "DAE_ALMD"  }, { "acsd",  "DAE_ACSD"  },
};

inline constexpr const char *kFlags[] = {
    "optional", "checkconf", "noversion", "noxml", "foreign", "nohup", "nopidfile",
    "dyndb-commit-ack", "propagation-commit-ack", "run-if-configured",
    "mode-protocol-master", "mode-protocol-backup", "mode-linecard-master",
    "mode-linecard-backup", "mode-chassis-master", "mode-chassis-backup",
    "mode-all-master", "mode-all-backup", "mode-chassis-fpc", "hide-init",
    "no-boot-optimization", "role-dcf-root", "role-vdcf-root", "role-route-reflector",
    "role-l3-root", "role-l2-root", "role-nw-ine-re", "role-svr-ine-re", "role-dre",
    "role-fabric-chassis",
};

// Product lists: all but the last name the running product (vx480), so a few
// entries are refused and land in the unsupported list.
inline constexpr const char *kProductLists[] = {
    "vx480 vx960 vx2000 vx4000 vx8000",
    "vx100, vx120, vx200, vx240, vx480",
    "vx480 vx960 vs48 vs-fabric vf300 vf600 vx-cloud vx-lab vx-sim",
    "vx2000 vx4000 vx8000 vx8000-lcc vx8000-sfc",
};

inline constexpr const char *kWords[] = {
    "routing", "chassis", "interface", "alarm", "firewall", "subscriber", "management",
    "forwarding", "telemetry", "time", "logging", "redundancy", "tunnel", "multicast",
};

inline constexpr const char *kPackages[] = {
    "vorex-base", "vorex-mgmt", "vorex-routing", "vorex-chassis", "vorex-interfaces",
    "vorex-security", "vorex-services",
};

// Permission rows: name, alias, constant, view, configure (a pair of rows), ui-hidden.
struct Permission {
    const char *name, *alias, *constant;
    bool view, configure, hidden;
};
struct PermissionRow {
    std::string name;
    const char *alias, *constant;
    bool view, configure, hidden;
};
inline constexpr Permission kPairs[] = {
    { "admin",     nullptr,                  nullptr,         true,  true,  false },
    { "config",    "configuration-database", "REQ_CONFIG",    true,  true,  false },
    { "interface", nullptr,                  "REQ_INTERFACE", true,  true,  false },
    { "routing",   nullptr,                  nullptr,         true,  true,  false },
    { "secret",    "keys",                   "REQ_SECRET",    true,  true,  true  },
    { "security",  nullptr,                  nullptr,         false, true,  false },
    { "trace",     nullptr,                  "REQ_TRACE",     true,  true,  false },
    { "all",       nullptr,                  nullptr,         true,  true,  false },
};
inline constexpr Permission kSingles[] = {
    { "clear",        nullptr,           nullptr,           false, false, false },
    { "configure",    nullptr,           "REQ_CONFIGURE",   false, false, false },
    { "control",      nullptr,           "REQ_CONTROL",     false, false, false },
    { "edit",         nullptr,           "REQ_EDIT",        false, false, false },
    { "field",        nullptr,           "REQ_FIELD",       false, false, true  },
    { "floppy",       "removable-media", "REQ_FLOPPY",      false, false, true  },
    { "flow-tap",     nullptr,           "REQ_FLOW_TAP_OP", false, false, true  },
    { "rollback",     nullptr,           "REQ_ROLLBACK",    false, false, false },
    { "view",         nullptr,           nullptr,           true,  false, false },
    { "view-config",  nullptr,           "REQ_VIEW_CONFIG", true,  false, false },
    { "wheel",        "superuser",       "REQ_WHEEL",       false, false, true  },
};
// clang-format on
inline constexpr int kPermissionRows = 64;

class Writer {
public:
    explicit Writer(const CorpusShape &shape) : shape_(shape), dice_(shape.seed) {}

    std::vector<CorpusFile> tree() {
        std::vector<std::string> tags = daemon_tags(shape_.daemons);
        std::vector<CorpusFile> files;
        const int others = shape_.files - 2;
        for (int f = 0; f < shape_.files; ++f) {
            std::string name;
            if (f == 0) {
                name = "usr/lib/dd/base.dml";
            } else if (f == 1) {
                name = "usr/lib/dd/fixed.dml";
            } else {
                // Two thirds below /usr/lib/dd, the rest below /opt/lib/dd.
                const int k = f - 2;
                name = std::string(k < others * 2 / 3 ? "usr" : "opt") + "/lib/dd/" +
                       kWords[k % std::size(kWords)] + "-" + std::to_string(k) + ".dml";
            }
            files.push_back({name, {}});
        }
        // Entries are dealt to the files in runs, base.dml and fixed.dml first.
        std::vector<std::vector<int>> entries(size_t(shape_.files));
        for (int i = 0; i < shape_.daemons; ++i)
            entries[size_t(int64_t(i) * shape_.files / shape_.daemons)].push_back(i);
        // The permission rows: the pairs and a first share of singles in
        // base.dml, the other singles in four later files, 64 rows in all.
        std::vector<std::vector<PermissionRow>> permissions(size_t(shape_.files));
        int rows = 0;
        for (const Permission &p : kPairs) {
            permissions[0].push_back(row_of(p));
            rows += 2;
        }
        for (int s = 0; rows < kPermissionRows; ++s, ++rows) {
            PermissionRow p = size_t(s) < std::size(kSingles) ? row_of(kSingles[s]) : extra_single(s);
            const int file = s < 6 ? 0 : 2 + (s % 4) * (others / 4);
            permissions[size_t(file)].push_back(p);
        }
        for (int f = 0; f < shape_.files; ++f)
            files[size_t(f)].text = file_text(f, entries[size_t(f)], tags, permissions[size_t(f)]);
        return files;
    }

private:
    static PermissionRow row_of(const Permission &p) {
        return {p.name, p.alias, p.constant, p.view, p.configure, p.hidden};
    }

    static PermissionRow extra_single(int s) {
        return {std::string(kWords[size_t(s) % std::size(kWords)]) + "-ops-" + std::to_string(s),
                nullptr, nullptr, s % 3 == 0, false, s % 7 == 0};
    }

    std::string file_text(int f, const std::vector<int> &ids, const std::vector<std::string> &tags,
                          const std::vector<PermissionRow> &perms) {
        out_.clear();
        out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ += "<!-- Daemon definitions of the vorex management plane. -->\n";
        out_ += "<definitions>\n";
        if (!ids.empty()) {
            out_ += "  <daemon-table>\n";
            if (f != 0 || dice_.chance(50))
                line(4, "default-package", kPackages[size_t(f) % std::size(kPackages)]);
            if (f % 3 == 1) line(4, "default-binary-path", f % 2 ? "/usr/sbin/" : "/opt/vorex/sbin/");
            out_ += "\n";
            for (int id : ids) entry(id, tags[size_t(id)]);
            out_ += "  </daemon-table>\n";
        }
        if (!perms.empty()) {
            out_ += "\n  <!-- Permissions: one bit each; a configure entry is two. -->\n";
            out_ += "  <require-table>\n";
            for (const PermissionRow &p : perms) permission(p);
            out_ += "  </require-table>\n";
        }
        out_ += "</definitions>\n";
        return out_;
    }

    void line(int indent, std::string_view element, std::string_view text) {
        out_.append(size_t(indent), ' ');
        out_ += '<';
        out_ += element;
        out_ += '>';
        out_ += text;
        out_ += "</";
        out_ += element;
        out_ += ">\n";
    }

    void empty(int indent, std::string_view element, std::string_view attrs = {}) {
        out_.append(size_t(indent), ' ');
        out_ += '<';
        out_ += element;
        if (!attrs.empty()) {
            out_ += ' ';
            out_ += attrs;
        }
        out_ += "/>\n";
    }

    static std::string upper(std::string_view tag) {
        std::string s(tag);
        for (char &c : s) c = c == '-' ? '_' : (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        return s;
    }

    // Every element kind turns up: entry i always carries element i mod 24 of
    // the optional ones and flag i mod 30, beside its random choices.
    void entry(int i, const std::string &tag) {
        const uint32_t must = uint32_t(i % 24);
        auto has = [&](uint32_t kind, uint32_t percent) { return must == kind || dice_.chance(percent); };
        std::string_view constant;
        for (const Reserved &r : kReserved)
            if (r.tag == tag) constant = r.constant;
        if (dice_.chance(8)) out_ += "    <!-- " + std::string(dice_.pick(kWords)) + " services -->\n";
        out_ += "    <daemon-entry>\n";
        line(6, "name", tag);
        if (!constant.empty()) line(6, "constant", constant);
        const std::string base = tag.back() == 'd' ? tag.substr(0, tag.size() - 1) : tag;
        if (has(0, 70)) line(6, "ui-name", base + "-" + dice_.pick(kWords));
        if (has(1, 75))
            line(6, "description",
                 std::string(1, char(tag[0] - 'a' + 'A')) + base.substr(1) + " &amp; " +
                     dice_.pick(kWords) + " process");
        if (has(2, 10)) line(6, "exec-name", base);
        if (has(3, 30)) line(6, "package", dice_.pick(kPackages));
        if (has(4, 8)) line(6, "pid", std::to_string(1000 + i));
        if (has(5, 10)) line(6, "pid-name", "/var/run/" + tag + ".pid");
        if (has(6, 30)) line(6, "config", "/config/" + tag + ".conf");
        if (has(7, 30)) line(6, "binary", "/usr/sbin/" + tag);
        if (has(8, 25)) line(6, "external-id", i < kCatalogueTags && dice_.chance(50) ? "EXT_DAE_" + upper(tag)
                                                                          : std::to_string(400 + i));
        if (has(9, 10)) line(6, "init-args", "-N -d " + std::to_string(i % 5));
        if (has(10, 10)) line(6, "dyndb-commit", tag);
        if (has(11, 12)) line(6, "propagation-commit", tag);
        if (has(12, 10)) line(6, "protocol-mastership", dice_.chance(50) ? "owner" : "follow");
        if (has(13, 8)) line(6, "chassis-mastership", "owner");
        if (has(14, 8)) line(6, "gres", "sync");
        if (has(15, 20)) empty(6, "restart", dice_.chance(50) ? "mode=\"hidden\"" : "mode=\"exclude\"");
        if (has(16, 10)) empty(6, "system-process", "mode=\"exclude\"");
        if (has(17, 6)) empty(6, "system-process-failover", "mode=\"hidden\"");
        if (has(18, 12)) {
            // One list in 16 leaves out the running product.
            const size_t list = dice_.chance(6) ? std::size(kProductLists) - 1 : dice_.below(3);
            line(6, "product", kProductLists[list]);
        }
        if (has(19, 6)) line(6, "commit-check", tag + "-check");
        empty(6, kFlags[size_t(i) % std::size(kFlags)]);
        for (uint32_t n = dice_.below(3); n > 0; --n) empty(6, dice_.pick(kFlags));
        if (has(20, 15)) {
            for (uint32_t g = 1 + dice_.below(2); g > 0; --g) {
                out_ += "      <init-passthru>\n";
                if (g == 2 || must == 21) line(8, "init-product", dice_.chance(80) ? "vx480, vx960" : "vx8000");
                for (uint32_t n = 1 + dice_.below(3); n > 0; --n)
                    line(8, "init-line", std::string(dice_.pick(kWords)) + "-limit " + std::to_string(dice_.below(64)));
                out_ += "      </init-passthru>\n";
            }
        }
        out_ += "    </daemon-entry>\n\n";
    }

    void permission(const PermissionRow &p) {
        out_ += "    <require-entry>\n";
        line(6, "name", p.name);
        if (p.alias) line(6, "alias", p.alias);
        line(6, "help", p.name + " settings &amp; " + dice_.pick(kWords) + " state");
        if (p.constant) line(6, "constant", p.constant);
        if (p.view) empty(6, "view");
        if (p.configure) empty(6, "configure");
        if (p.hidden) empty(6, "ui-hidden");
        out_ += "    </require-entry>\n";
    }

    CorpusShape shape_;
    Dice dice_;
    std::string out_;
};

}  // namespace detail

inline std::vector<CorpusFile> definition_tree(const CorpusShape &shape = kDefaultShape) {
    return detail::Writer(shape).tree();
}

}  // namespace vorex::bench
