// The rules of dctl check: what the library would silently drop, refuse or
// get wrong in a set of definition files. Files are checked in the order they
// are handed in (one table across them, as in a load); dctl check hands in a
// tree or a directory in the loaders' own order, files named one by one as named.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/diagnostics.h"

namespace dctl {

class DefinitionRules;
struct DaemonDefinition;

// A tree whose definition directories hold no file: check warns of it, and
// the table commands name it after their output.
inline constexpr std::string_view kNoDefinitionFile =
    "no definition file (*.dml) in any definition directory";

class Checker {
  public:
    // ask_library: find out which daemon constants the library reserves (a
    // probe load in a child process per constant); off, nothing is claimed.
    explicit Checker(bool ask_library = true);
    ~Checker();
    Checker(const Checker &) = delete;
    Checker &operator=(const Checker &) = delete;

    // Files share one daemon table and one permission table, as in a load.
    void check_file(const std::string &path);
    void check_text(const std::string &name, std::string_view text);
    void report_unreadable(const std::string &path, const std::string &why);
    // A path of the tree that the library does not read as a file (note: nothing is lost).
    void report_path(const std::string &path, const std::string &why, bool note);
    void report_empty_tree(const std::string &root);

    // Every daemon-entry with a tag, admitted or not, in load order.
    const std::vector<DaemonDefinition> &daemon_definitions() const;

    const Diagnostics &diagnostics() const { return diags_; }
    size_t files() const { return files_; }

  private:
    template <class Walker>
    void check(Walker walk, const std::string &name, off_t size);

    Diagnostics diags_;
    std::unique_ptr<DefinitionRules> rules_;
    size_t files_ = 0;
};

}  // namespace dctl
