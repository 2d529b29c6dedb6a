// dctl diff: what differs between the tables of two products or two trees,
// daemons matched by tag and permissions by name, never by index.
//
// The library loads its tables once per process, so each side is loaded in a
// child of its own and sent back as records over a pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/failure.h"
#include "tree/definition_tree.h"
#include "tree/record_words.h"
#include "vorex/daemon_control.h"
#include "writers/text_table.h"

namespace dctl {

namespace {

struct Side {
    Options options;
    std::string root, product;
    int64_t model = 0;
    // "daemon TAG" or "permission NAME": the fields in order, as text.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> records;
};

// Length-prefixed, so any byte of a name or value survives.
void put(std::string &out, std::string_view s) {
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

bool get(std::string_view &in, std::string &s) {
    size_t colon = in.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 12) return false;
    size_t n = 0;
    for (char c : in.substr(0, colon)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + size_t(c - '0');
    }
    in.remove_prefix(colon + 1);
    if (n > in.size()) return false;
    s.assign(in.substr(0, n));
    in.remove_prefix(n);
    return true;
}

// Paths the library builds below the root differ between two trees by the
// root alone: compared from the root's top.
std::string below_root(const std::string &root, std::string value) {
    if (root != "/" && value.size() > root.size() && value.starts_with(root) &&
        value[root.size()] == '/')
        value.erase(0, root.size());
    return value;
}

void put_record(std::string &out, const std::string &key, const std::vector<Field> &fields,
                const std::string &root) {
    put(out, key);
    put(out, std::to_string(fields.size()));
    for (const Field &f : fields) {
        put(out, f.first);
        const bool lines = f.second.kind == Value::Kind::kLines;
        put(out, below_root(root, text_value(f.second, lines ? "; " : " ")));
    }
}

// In the child: the side's tables as records.
std::string load_side(const Options &options) {
    Context ctx = make_context(options);
    definition_tree(ctx);  // a missing root is an error here too
    daemon_control_init();
    require_init();
    std::string out;
    put(out, ctx.root);
    put(out, std::to_string(ctx.model));
    put(out, product_name(ctx.model));
    for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
        const dct_t *d = daemon_control_find_number(i);
        if (!d) continue;
        std::vector<Field> fields;
        for (Field &f : daemon_record_fields(d))
            if (f.first != "index") fields.push_back(std::move(f));
        put_record(out, "daemon " + std::string(d->dc_tag ? d->dc_tag : ""), fields, ctx.root);
    }
    for (int32_t i = 0, n = require_max(); i < n; ++i) {
        const require_entry_t *e = require_find_number(i);
        if (!e) continue;
        std::vector<Field> fields = {
            {"bit", Value::integer(i)},
            {"alias", Value::text_or_null(e->alias)},
            {"constant", Value::text_or_null(e->constant)},
            {"flags", Value::words(row_flag_words(e->flags))},
            {"help", Value::text_or_null(e->help)},
        };
        put_record(out, "permission " + std::string(e->name ? e->name : ""), fields, ctx.root);
    }
    return out;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

void load(Side &side) {
    int fds[2];
    if (pipe(fds) != 0) fail("cannot make a pipe");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) fail("cannot start a process");
    if (pid == 0) {
        close(fds[0]);
        int status = 0;
        try {
            std::string data = load_side(side.options);
            status = write_all(fds[1], data) ? 0 : kExitUsage;
        } catch (const Failure &f) {
            std::string why;
            put(why, "!");
            put(why, f.message);
            write_all(fds[1], why);
            status = kExitUsage;
        } catch (...) {
            status = kExitUsage;
        }
        std::fflush(stderr);
        _exit(status);
    }
    close(fds[1]);
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string_view in = data;
    if (std::string mark, why; get(in, mark) && mark == "!" && get(in, why))
        throw Failure{kExitUsage, why};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure{kExitUsage, "diff: a side could not be loaded"};
    in = data;
    std::string model;
    if (!get(in, side.root) || !get(in, model) || !get(in, side.product))
        throw Failure{kExitUsage, "diff: a side sent no tables"};
    side.model = std::stoll(model);
    while (!in.empty()) {
        std::string key, count;
        if (!get(in, key) || !get(in, count) || count.empty() || count.size() > 4)
            throw Failure{kExitUsage, "diff: a side sent a damaged record"};
        auto &rec = side.records.emplace_back(key, std::vector<std::pair<std::string, std::string>>{});
        for (int i = 0, n = std::stoi(count); i < n; ++i) {
            std::string name, value;
            if (!get(in, name) || !get(in, value))
                throw Failure{kExitUsage, "diff: a side sent a damaged record"};
            rec.second.emplace_back(std::move(name), std::move(value));
        }
    }
}

// The root, model and product of the other commands' context, one line in text.
void side_block(Report &out, const char *name, const Side &side) {
    Block &b = out.fields(name);
    b.text_heading = false;
    b.fields.push_back({"root", Value::str(side.root)});
    b.fields.push_back({"model", Value::integer(side.model)});
    b.fields.push_back({"product", Value::str(side.product)});
    b.text_form = [](const Block &k) {
        return k.name + ": " + text_escape(k.fields[0].second.text) + " (model " +
               std::to_string(k.fields[1].second.number) + ", " +
               text_escape(k.fields[2].second.text) + ")\n";
    };
}

// A tag defined twice stays twice in the table: the second is matched with the second.
void number_repeats(Side &side) {
    std::map<std::string, int> seen;
    for (auto &rec : side.records)
        if (int n = ++seen[rec.first]; n > 1) rec.first += " (" + std::to_string(n) + ")";
}

}  // namespace

int cmd_diff(Context &ctx, Args args, Report &out) {
    Side a, b;
    a.options = b.options = ctx.options;
    if (args.size() == 2) {
        if (ctx.options.models.size() > 1)
            usage_error("diff of two trees takes one --model at most, for both");
        a.options.root = args[0];
        b.options.root = args[1];
    } else if (args.empty()) {
        if (ctx.options.models.size() != 2)
            usage_error("diff needs two trees (dctl diff OLD NEW) or two products "
                        "(dctl diff --model A --model B)");
        a.options.model = ctx.options.models[0];
        b.options.model = ctx.options.models[1];
    } else {
        usage_error("diff takes two trees, or none with two --model");
    }
    load(a);
    load(b);
    number_repeats(a);
    number_repeats(b);
    side_block(out, "a", a);
    side_block(out, "b", b);
    Block &t = out.table("changes", {"change", "what", "name", "field", "a", "b"});
    auto split = [](const std::string &key) {
        size_t blank = key.find(' ');
        return std::pair{key.substr(0, blank), key.substr(blank + 1)};
    };
    std::map<std::string, size_t> in_b;
    for (size_t i = 0; i < b.records.size(); ++i) in_b.emplace(b.records[i].first, i);
    std::map<std::string, size_t> in_a;
    for (size_t i = 0; i < a.records.size(); ++i) in_a.emplace(a.records[i].first, i);
    auto row = [&](const char *change, const std::string &key, Value field, Value va, Value vb) {
        auto [what, name] = split(key);
        t.rows.push_back({Value::str(change), Value::str(what), Value::str(name), std::move(field),
                          std::move(va), std::move(vb)});
    };
    for (const auto &[key, fields] : a.records) {
        auto it = in_b.find(key);
        if (it == in_b.end()) {
            row("removed", key, Value::null(), Value::null(), Value::null());
            continue;
        }
        // Fields by name: a record may carry a field that the other lacks
        // (a commit-check socket only beside a commit check).
        const auto &other = b.records[it->second].second;
        auto value_in = [](const auto &list, const std::string &name) -> const std::string * {
            for (const auto &[n, v] : list)
                if (n == name) return &v;
            return nullptr;
        };
        for (const auto &[name, value] : fields) {
            const std::string *vb = value_in(other, name);
            if (!vb || *vb != value)
                row("changed", key, Value::str(name), Value::str(value), vb ? Value::str(*vb) : Value::null());
        }
        for (const auto &[name, value] : other)
            if (!value_in(fields, name)) row("changed", key, Value::str(name), Value::null(), Value::str(value));
    }
    for (const auto &[key, fields] : b.records)
        if (!in_a.contains(key)) row("added", key, Value::null(), Value::null(), Value::null());
    return t.rows.empty() ? kExitOk : kExitFound;
}

}  // namespace dctl
