// The tree a document belongs to, checked with the editor's open texts in
// place of their files: what diagnostics and every request that names things
// read. Each file's walk is kept with what it names, and done again only when
// the file or its open text changed; the tree's check is played from the
// walks, and kept whole until anything in it changes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/element_values.h"
#include "checker/element_walk.h"
#include "lsp/documents.h"
#include "lsp/name_index.h"
#include "tree/definition_tree.h"

namespace dctl {

// What the editor sets (initializationOptions, workspace/configuration).
struct Settings {
    std::string root;   // the install prefix of the tree; empty: found above each file
    std::string dir;    // the override directory below it, as --dir takes it
    std::string model;  // the running product, as --model takes it
};

// One check of the tree a document belongs to.
struct Analysis {
    std::string root;                       // empty for a document alone
    std::unique_ptr<Checker> checker;
    std::vector<std::string> files;         // as the checker names them, in order
    std::vector<std::string> canonicals;    // the same, resolved
    std::vector<std::shared_ptr<const NameIndex>> names;  // what each file names
    std::vector<std::string> covered;       // the URIs of the open documents among them
    // The problem at each unfinished tag of an open text, which is read
    // without the tag: what check says of the text as it stands.
    std::vector<Diagnostic> unfinished;
};

class TreeAnalysis {
  public:
    explicit TreeAnalysis(const Documents &documents) : documents_(documents) {}

    // The folder the editor opened; a document below it that holds a tree belongs to it.
    void set_workspace(std::string dir) { workspace_ = std::move(dir); }
    void set(Settings s);
    // What was kept for a document that closed: its walk, and its analysis alone.
    void forget(const Document &doc);
    const Settings &settings() const { return settings_; }

    // The document's tree, or the document alone when it belongs to none
    // (or its tree cannot be read); the same object while nothing changed.
    // Null when stop, asked between files, says that the work is of no use now.
    std::shared_ptr<const Analysis> analyse(const Document &doc, const std::function<bool()> &stop = {});

    // The trees of the workspace and of every open document, once each.
    std::vector<std::shared_ptr<const Analysis>> workspace_trees();

    // Whether a file lies in the analysis's tree (a file the editor watches changed).
    static bool holds(const Analysis &a, const std::string &canonical_path);

  private:
    struct Stamp {
        uint64_t text = 0;  // the open text's generation; 0 for the file on disk
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        int64_t mtime = 0;
        bool operator==(const Stamp &) const = default;
    };
    struct FileWalk {
        Stamp stamp;
        WalkRecording walk;
        NameIndex names;
        std::vector<Diagnostic> unfinished;
    };
    struct Kept {
        std::vector<std::string> paths;
        std::vector<Stamp> stamps;
        std::shared_ptr<const Analysis> analysis;
    };

    std::string tree_root(const std::string &path) const;
    std::string override_dir(const std::string &root, const std::string &path) const;
    // The loaders' paths of the tree, with the open documents not yet saved in it.
    std::vector<TreePath> tree_paths(const std::string &root, const std::string &dir) const;
    Stamp stamp_of(const std::string &path, const Document *open) const;
    std::shared_ptr<const FileWalk> walk_of(const std::string &path, const Document *open,
                                            const Stamp &stamp);
    // The kept analysis under key while its paths and their stamps stay, else a new one.
    std::shared_ptr<const Analysis> check(const std::string &key, const std::string &root,
                                          const std::vector<TreePath> &paths,
                                          const std::function<bool()> &stop = {});

    const Documents &documents_;
    std::string workspace_;
    Settings settings_;
    std::map<std::string, std::shared_ptr<const FileWalk>> walks_;  // by path as the checker names it
    std::map<std::string, Kept> kept_;       // by root; "" + URI for a document alone
};

// The permission names and aliases of the analysed files, the first of each.
std::vector<Named> permission_names(const Analysis &a);

}  // namespace dctl
