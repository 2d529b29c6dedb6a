#include "lsp/analysis.h"

#include <algorithm>
#include <filesystem>

#include "checker/element_walk.h"
#include "cli/context.h"
#include "cli/failure.h"
#include "tree/tree_reading.h"

namespace dctl {

namespace {

namespace fs = std::filesystem;

bool is_dir(const fs::path &p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool holds_tree(const fs::path &dir) {
    return is_dir(dir / "usr/lib/dd") || is_dir(dir / "opt/lib/dd");
}

// The names of require-entry elements of a file, with their places.
class PermissionNames : public ElementSink {
  public:
    std::vector<Named> names;
    void element_open(const Element &, const std::vector<Element> &) override {}
    void element_close(const Element &e, const std::vector<Element> &stack) override {
        if (e.in_require && e.text && (e.tag == "name" || e.tag == "alias") && !stack.empty() &&
            stack.back().tag == "require-entry")
            names.push_back({trimmed(*e.text), e.place});
    }
};

}  // namespace

std::string TreeAnalysis::tree_root(const std::string &path) const {
    fs::path file(path);
    if (!workspace_.empty() && holds_tree(workspace_)) {
        std::string w = canonical(workspace_);
        if (path.starts_with(w + "/")) return w;
    }
    for (fs::path dir = file.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (holds_tree(dir)) return dir.string();
        if (dir == dir.parent_path()) break;
    }
    return "";
}

Analysis TreeAnalysis::analyse(const Document &doc) const {
    Analysis a;
    std::string root = tree_root(doc.canonical);
    if (!root.empty()) {
        try {
            Options options;
            options.root = root;
            Context ctx = make_context(options);
            std::vector<TreePath> paths = definition_tree(ctx);
            std::vector<const std::string *> texts;
            for (const TreePath &p : paths) {
                const Document *open = documents_.open_at(p.path);
                texts.push_back(open ? &open->text : nullptr);
                if (open) a.covered.push_back(open);
                a.files.push_back(p.path);
            }
            a.checker = std::make_unique<Checker>();
            check_tree(*a.checker, paths, texts);
        } catch (const Failure &) {
            a.covered.clear();
            a.files.clear();
        }
    }
    if (std::find(a.covered.begin(), a.covered.end(), &doc) == a.covered.end()) {
        a.checker = std::make_unique<Checker>();
        a.checker->check_text(doc.path, doc.text);
        a.covered = {&doc};
        a.files = {doc.path};
    }
    return a;
}

std::vector<Named> TreeAnalysis::permission_names(const Analysis &analysis) const {
    std::vector<Named> out;
    for (const std::string &file : analysis.files) {
        PermissionNames sink;
        Diagnostics ignored;
        if (const Document *open = documents_.open_at(file))
            walk_definition_text(file, open->text, sink, ignored);
        else
            walk_definition_file(file, sink, ignored);
        for (Named &n : sink.names)
            if (!n.value.empty() && std::none_of(out.begin(), out.end(), [&](const Named &o) {
                    return o.value == n.value;
                }))
                out.push_back(std::move(n));
    }
    return out;
}

}  // namespace dctl
