#include "lsp/analysis.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "cli/context.h"
#include "cli/failure.h"
#include "lsp/unfinished_tags.h"
#include "tree/definition_tree.h"

namespace dctl {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefinitionDirs[] = {"/usr/lib/dd", "/opt/lib/dd"};

bool is_dir(const fs::path &p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool holds_tree(const fs::path &dir) {
    return is_dir(dir / "usr/lib/dd") || is_dir(dir / "opt/lib/dd");
}

bool below(const std::string &path, const std::string &dir) {
    return path.size() > dir.size() + 1 && path.starts_with(dir) && path[dir.size()] == '/';
}

std::string parent_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

class NoSink : public ElementSink {
    void element_open(const Element &, const std::vector<Element> &) override {}
    void element_close(const Element &, const std::vector<Element> &) override {}
};

// The walk's own problems with a text: what keeps the reader from reading it.
std::vector<Diagnostic> walk_problems(const std::string &name, std::string_view text) {
    NoSink none;
    Diagnostics d;
    walk_definition_text(name, text, none, d);
    return d.list();
}

bool same(const Diagnostic &a, const Diagnostic &b) {
    return a.place.line == b.place.line && a.place.column == b.place.column && a.message == b.message;
}

const std::shared_ptr<const NameIndex> kNothingNamed = std::make_shared<NameIndex>();

}  // namespace

void TreeAnalysis::set(Settings s) {
    settings_ = std::move(s);
    kept_.clear();
}

void TreeAnalysis::forget(const Document &doc) {
    kept_.erase("\n" + doc.uri);
    // The file on disk, if there is one, is walked again when a tree asks.
    walks_.erase(doc.path);
    walks_.erase(doc.canonical);
}

std::string TreeAnalysis::tree_root(const std::string &path) const {
    if (!settings_.root.empty()) {
        std::string r = canonical(settings_.root);
        if (below(path, r)) return r;
    }
    if (!workspace_.empty() && holds_tree(workspace_)) {
        std::string w = canonical(workspace_);
        if (below(path, w)) return w;
    }
    for (fs::path dir = fs::path(path).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (holds_tree(dir)) return dir.string();
        if (dir == dir.parent_path()) break;
    }
    return "";
}

// The setting, else the document's own folder when it is none of the two the
// loaders always read: the override directory it is written for.
std::string TreeAnalysis::override_dir(const std::string &root, const std::string &path) const {
    if (!settings_.dir.empty()) return settings_.dir;
    std::string dir = parent_of(path);
    if (!below(dir, root)) return "";
    std::string rel = dir.substr(root.size());
    if (std::ranges::find(kDefinitionDirs, rel) != std::end(kDefinitionDirs)) return "";
    return rel;
}

TreeAnalysis::Stamp TreeAnalysis::stamp_of(const std::string &path, const Document *open) const {
    Stamp s;
    if (open) {
        s.text = open->generation;
        return s;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

std::shared_ptr<const TreeAnalysis::FileWalk> TreeAnalysis::walk_of(const std::string &path,
                                                                    const Document *open,
                                                                    const Stamp &stamp) {
    std::shared_ptr<const FileWalk> &slot = walks_[path];
    if (slot && slot->stamp == stamp) return slot;
    auto w = std::make_shared<FileWalk>();
    w->stamp = stamp;
    std::vector<Span> spans = open ? unfinished_tags(open->text) : std::vector<Span>{};
    if (!open) {
        w->walk = record_walk(path, {}, true);
    } else if (spans.empty()) {
        w->walk = record_walk(path, open->text, false);
    } else {
        std::string read = blanked(open->text, spans);
        w->walk = record_walk(path, read, false);
        std::vector<Diagnostic> without = walk_problems(path, read);
        for (Diagnostic &d : walk_problems(path, open->text))
            if (std::none_of(without.begin(), without.end(), [&](const Diagnostic &o) { return same(o, d); }))
                w->unfinished.push_back(std::move(d));
    }
    NameIndexer indexer;
    Diagnostics ignored;
    w->walk.replay(indexer, ignored);
    w->names = std::move(indexer.index);
    slot = w;
    return slot;
}

std::shared_ptr<const Analysis> TreeAnalysis::check(const std::string &key, const std::string &root,
                                                    const std::vector<TreePath> &paths,
                                                    const std::function<bool()> &stop) {
    std::vector<const Document *> open;
    std::vector<Stamp> stamps;
    std::vector<std::string> names;
    for (const TreePath &p : paths) {
        open.push_back(documents_.open_at(p.path));
        stamps.push_back(p.problem.empty() || open.back() ? stamp_of(p.path, open.back()) : Stamp{});
        names.push_back(p.path + '\n' + p.problem);
    }
    Kept &k = kept_[key];
    if (k.analysis && k.paths == names && k.stamps == stamps) return k.analysis;
    auto a = std::make_shared<Analysis>();
    a->root = root;
    a->checker = std::make_unique<Checker>();
    for (size_t i = 0; i < paths.size(); ++i) {
        if (stop && stop()) return nullptr;
        const TreePath &p = paths[i];
        a->files.push_back(p.path);
        a->canonicals.push_back(canonical(p.path));
        if (!p.problem.empty()) {
            a->checker->report_path(p.path, p.problem, p.severity, p.kind);
            a->names.push_back(kNothingNamed);
            // An open document that the loaders pass over is named so, as check names it.
            if (open[i]) a->covered.push_back(open[i]->uri);
            continue;
        }
        std::shared_ptr<const FileWalk> w = walk_of(p.path, open[i], stamps[i]);
        a->checker->check_recording(w->walk);
        a->names.push_back(std::shared_ptr<const NameIndex>(w, &w->names));
        a->unfinished.insert(a->unfinished.end(), w->unfinished.begin(), w->unfinished.end());
        if (open[i]) a->covered.push_back(open[i]->uri);
    }
    k = {std::move(names), std::move(stamps), a};
    return a;
}

std::vector<TreePath> TreeAnalysis::tree_paths(const std::string &root, const std::string &dir) const {
    Options options;
    options.root = root;
    options.dir = dir;
    options.model = settings_.model;
    Context ctx = make_context(options);
    std::vector<TreePath> paths = definition_tree(ctx);
    // An open document not yet saved in a definition directory of the tree is
    // read after the files of its directory, as a new file would be.
    std::vector<std::string> dirs;
    for (std::string_view d : kDefinitionDirs) dirs.push_back(root + std::string(d));
    if (!dir.empty()) dirs.push_back(root + dir);
    for (const Document *doc : documents_.all()) {
        std::string folder = parent_of(doc->canonical);
        if (std::ranges::find(dirs, folder) == dirs.end() || !doc->canonical.ends_with(".dml")) continue;
        if (std::any_of(paths.begin(), paths.end(), [&](const TreePath &p) { return canonical(p.path) == doc->canonical; }))
            continue;
        auto last = std::find_if(paths.rbegin(), paths.rend(),
                                 [&](const TreePath &p) { return parent_of(canonical(p.path)) == folder; });
        paths.insert(last == paths.rend() ? paths.end() : last.base(), TreePath{doc->canonical, ""});
    }
    return paths;
}

std::shared_ptr<const Analysis> TreeAnalysis::analyse(const Document &doc, const std::function<bool()> &stop) {
    std::string root = tree_root(doc.canonical);
    if (!root.empty()) {
        try {
            std::shared_ptr<const Analysis> a =
                check(root, root, tree_paths(root, override_dir(root, doc.canonical)), stop);
            if (!a || std::ranges::find(a->covered, doc.uri) != a->covered.end()) return a;
        } catch (const Failure &) {
        }
    }
    // The document alone.
    return check("\n" + doc.uri, "", {TreePath{doc.path, ""}}, stop);
}

std::vector<std::shared_ptr<const Analysis>> TreeAnalysis::workspace_trees() {
    std::vector<std::shared_ptr<const Analysis>> out;
    auto add = [&](std::shared_ptr<const Analysis> a) {
        if (std::none_of(out.begin(), out.end(), [&](const auto &o) {
                return o == a || (!a->root.empty() && o->root == a->root);
            }))
            out.push_back(std::move(a));
    };
    if (!workspace_.empty() && holds_tree(workspace_)) {
        std::string root = canonical(workspace_);
        try {
            add(check(root, root, tree_paths(root, settings_.dir)));
        } catch (const Failure &) {
        }
    }
    for (const Document *doc : documents_.all()) add(analyse(*doc));
    return out;
}

bool TreeAnalysis::holds(const Analysis &a, const std::string &canonical_path) {
    if (std::ranges::find(a.canonicals, canonical_path) != a.canonicals.end()) return true;
    return !a.root.empty() && below(canonical_path, a.root);
}

std::vector<Named> permission_names(const Analysis &a) {
    std::vector<Named> out;
    for (const std::shared_ptr<const NameIndex> &index : a.names)
        for (const NameUse &u : index->names)
            if ((u.kind == NameKind::kPermissionName || u.kind == NameKind::kPermissionAlias) &&
                std::none_of(out.begin(), out.end(), [&](const Named &o) { return o.value == u.name.value; }))
                out.push_back(u.name);
    return out;
}

}  // namespace dctl
