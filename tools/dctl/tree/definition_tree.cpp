#include "tree/definition_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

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

std::string path_key(const std::string &path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(path, ec).lexically_normal();
    if (ec) return display_path(path);
    fs::path dir = fs::weakly_canonical(p.parent_path(), ec);
    return ec ? p.string() : (dir / p.filename()).string();
}

namespace {

// Why the loaders pass over a file of a definition directory that their walk left out.
std::string passed_over_because(std::string_view name) {
    if (name == "base.dml" || name == "fixed.dml")
        return "not read: a " + std::string(name) + " earlier in the list wins";
    if (name.starts_with('.')) return "not read: names that start with \".\" are passed over";
    return "not read: only names ending in \".dml\" are read";
}

// The loaders' own walk, so the paths come in the order they read them.
struct Collect final : vorex::reader::DefinitionFiles {
    std::vector<TreePath> paths;
    std::vector<std::string> opened;  // the directories listed
    void file(const char *path) override { paths.push_back({path, unreadable_because(path)}); }
    void missing(const char *path) override {
        paths.push_back({path, "names no file (a dangling link): the library skips it"});
    }
    void directory(const char *path, int error) override {
        if (error == 0)
            opened.emplace_back(path);
        else if (error == ENOENT || error == ENOTDIR)
            paths.push_back(
                {path, "no definition directory here: the library finds nothing to read in it",
                 Severity::kNote});
        else
            paths.push_back(
                {path, std::string("cannot read the definition directory: ") +
                           std::strerror(error) +
                           "; the library reads none of its files but base.dml and fixed.dml"});
    }

    // The files of the listed directories that the walk did not hand out, by
    // name in each. A name with a leading "." is named only when it ends in
    // ".dml": the others are an editor's or a tool's, not definitions.
    void add_passed_over() {
        std::vector<std::string> walked;
        for (const TreePath &p : paths) walked.push_back(path_key(p.path));
        for (const std::string &dir : opened) {
            std::vector<std::string> names;
            struct DirCloser {
                void operator()(DIR *d) const { closedir(d); }
            };
            std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
            if (!d) continue;
            while (const dirent *e = readdir(d.get())) names.emplace_back(e->d_name);
            std::sort(names.begin(), names.end());
            for (const std::string &name : names) {
                if (name == "." || name == ".." || (name.starts_with('.') && !name.ends_with(".dml")))
                    continue;
                std::string path = dir + (dir.ends_with('/') ? "" : "/") + name;
                struct stat st;
                if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
                if (std::ranges::find(walked, path_key(path)) != walked.end()) continue;
                paths.push_back({path, passed_over_because(name), Severity::kWarning});
            }
        }
    }
};

}  // namespace

std::vector<TreePath> definition_tree(const Context &ctx) {
    if (!is_directory(ctx.root)) usage_error("install prefix " + ctx.root + ": no such directory");
    Collect walk;
    vorex::reader::walk_definition_files(walk);
    walk.add_passed_over();
    return walk.paths;
}

bool finds_no_file(const std::vector<TreePath> &paths) {
    return std::ranges::none_of(paths, [](const TreePath &p) { return p.problem.empty(); });
}

std::vector<TreePath> directory_tree(const std::string &dir) {
    Collect walk;
    vorex::reader::walk_definition_directory(dir.c_str(), walk);
    walk.add_passed_over();
    return walk.paths;
}

}  // namespace dctl
