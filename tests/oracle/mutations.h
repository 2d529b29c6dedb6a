// The mutants of a definition tree: each a copy of the tree with one mistake
// of a kind that authors make, and the places where that mistake stands.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorex::oracle {

enum class FileKind { kText, kFifo, kDeviceLink };

struct TreeFile {
    FileKind kind = FileKind::kText;
    std::string text;
};

using Tree = std::map<std::string, TreeFile>;  // by path below the install prefix

// Where a mutation stands: lines first to last of file; 0 and 0 for the whole file.
struct Site {
    std::string file;
    uint32_t first = 0, last = 0;
};

struct Mutant {
    std::string_view kind;  // a row of mutation_kinds()
    std::string what;       // the edit, for a failure's example
    Tree tree;
    std::string file;  // the file the mutation changed or added, as check FILE takes it
    std::vector<Site> sites;
    bool unread = false;  // by construction the library does not read file
    // The opening tag of the element mutated in file (line 0: none), for a test
    // of whether the library reads the element at all.
    uint32_t element_line = 0, element_column = 0;
};

struct Base {
    std::string name;
    Tree tree;
};

// Every regular file below dir, by its path below dir.
Base read_base(const std::string &name, const std::string &dir);

struct MutationKind {
    std::string_view name;
    void (*make)(const Base &base, const std::string &file, std::string_view kind, std::vector<Mutant> &out);
};

const std::vector<MutationKind> &mutation_kinds();

// The tree unchanged, as the mutant of kind "none".
Mutant unmutated(const Base &base);

// Removes the element whose opening tag starts at line and column (1-based,
// bytes) of file, or only its attribute word when word is not empty; false
// when no element starts there.
bool remove_at(Tree &tree, const std::string &file, uint32_t line, uint32_t column,
               std::string_view word);
// Puts what the element at line:column holds in its place.
bool unwrap_at(Tree &tree, const std::string &file, uint32_t line, uint32_t column);
// Moves the element at line:column to the end of the one at to_line:to_column.
bool move_into(Tree &tree, const std::string &file, uint32_t line, uint32_t column, uint32_t to_line,
               uint32_t to_column);

}  // namespace vorex::oracle
