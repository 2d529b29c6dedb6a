// The tree a document belongs to, checked with the editor's open texts in
// place of their files: what diagnostics, completion and definition read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/element_values.h"
#include "lsp/documents.h"

namespace dctl {

// One check of the tree a document belongs to.
struct Analysis {
    std::unique_ptr<Checker> checker;
    std::vector<std::string> files;         // as the checker names them, in order
    std::vector<const Document *> covered;  // the open documents among them
};

class TreeAnalysis {
  public:
    explicit TreeAnalysis(const Documents &documents) : documents_(documents) {}

    // The folder the editor opened; a document below it that holds a tree belongs to it.
    void set_workspace(std::string dir) { workspace_ = std::move(dir); }

    // The document's tree, or the document alone when it belongs to none
    // (or its tree cannot be read).
    Analysis analyse(const Document &doc) const;

    // The permission names and aliases of the analysed files, the first of each.
    std::vector<Named> permission_names(const Analysis &analysis) const;

  private:
    std::string tree_root(const std::string &path) const;

    const Documents &documents_;
    std::string workspace_;
};

}  // namespace dctl
