#include "tree/definition_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/failure.h"
#include "reader/definition_walk.h"

namespace dctl {

bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What keeps the loaders from reading a path that their walk hands them.
std::string unreadable_because(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::string("cannot read: ") + std::strerror(errno) +
               "; the library reads nothing of it";
    if (S_ISDIR(st.st_mode)) return "a directory, not a file: the library reads nothing of it";
    if (S_ISFIFO(st.st_mode))
        return "a fifo, not a file: the library reads what a writer sends it, nothing when there "
               "is none; check reads files only";
    if (!S_ISREG(st.st_mode)) return "not a regular file: check reads files only";
    if (access(path.c_str(), R_OK) != 0)
        return std::string("cannot read: ") + std::strerror(errno) +
               "; the library reads nothing of it";
    return {};
}

namespace {

// The loaders' own walk, so the paths come in the order they read them.
struct Collect final : vorex::reader::DefinitionFiles {
    std::vector<TreePath> paths;
    void file(const char *path) override { paths.push_back({path, unreadable_because(path)}); }
    void missing(const char *path) override {
        paths.push_back({path, "names no file (a dangling link): the library skips it"});
    }
    void directory(const char *path, int error) override {
        if (error == ENOENT || error == ENOTDIR)
            paths.push_back(
                {path, "no definition directory here: the library finds nothing to read in it",
                 true});
        else if (error != 0)
            paths.push_back(
                {path, std::string("cannot read the definition directory: ") +
                           std::strerror(error) +
                           "; the library reads none of its files but base.dml and fixed.dml"});
    }
};

}  // namespace

std::vector<TreePath> definition_tree(const Context &ctx) {
    if (!is_directory(ctx.root)) usage_error("install prefix " + ctx.root + ": no such directory");
    Collect walk;
    vorex::reader::walk_definition_files(walk);
    return walk.paths;
}

bool finds_no_file(const std::vector<TreePath> &paths) {
    return std::ranges::none_of(paths, [](const TreePath &p) { return p.problem.empty(); });
}

std::vector<TreePath> directory_tree(const std::string &dir) {
    Collect walk;
    vorex::reader::walk_definition_directory(dir.c_str(), walk);
    return walk.paths;
}

}  // namespace dctl
