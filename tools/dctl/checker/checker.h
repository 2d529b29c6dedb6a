// The rules of dctl check: what the library would silently drop, refuse or
// get wrong in a set of definition files. Files are checked in the order they
// are handed in (one table across them, as in a load); dctl check hands in a
// tree or a directory in the loaders' own order, files named one by one as named.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/diagnostics.h"
#include "checker/element_values.h"

namespace dctl {

class DefinitionRules;
class WalkRecording;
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
    // A file or text walked before: the same as checking it again.
    void check_recording(const WalkRecording &r);
    void report_unreadable(const std::string &path, const std::string &why);
    // A path of the tree that the library does not read as a file: an error when it
    // cannot, a warning for a file it passes over, a note when nothing is lost.
    void report_path(const std::string &path, const std::string &why, Severity severity, Kind kind);
    void report_empty_tree(const std::string &root);
    // The binaries and config paths of the loaded daemons, below root; call
    // after the tree is checked and the library's table is loaded for model.
    void check_paths(const std::string &root, uint32_t model);

    // Every daemon-entry with a tag, admitted or not, in load order.
    const std::vector<DaemonDefinition> &daemon_definitions() const;
    // The places of the library's insist log lines while it loads these files, in order.
    const std::vector<Place> &insist_places() const;
    // The name of each permission row the loader fills, in row order.
    std::vector<Named> permission_names() const;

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
