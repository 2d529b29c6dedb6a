// The read plan of a table: which definition directories the library opens,
// which files it reads and in what order, and which names it passes over and
// why. It comes from the loaders' own walk and skip rule, so dctl files, the
// checker's notes and the table commands all say what a load does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dctl {

enum class PlanTable { kDaemons, kPermissions };

// Why the library reads no file for a name it meets.
enum class PassReason {
    kShadowed,     // a base.dml or fixed.dml after the one that the library reads
    kNotDml,       // the name does not end in ".dml"
    kHidden,       // the name begins with "."
    kNotRegular,   // not a regular file once links are followed (a directory, a FIFO, a dangling
                   // link)
    kUnreadable,   // a file that cannot be opened for reading
    kHookSkipped,  // fixed.dml, left out by the platform's skip hook
    kFailsLoad,    // not passed over: an error that fails the whole load (EIO, EMFILE, ...)
};

// Each item has its place in the walk (order), so the three lists can be met
// again as the walk met them.
struct PlanDirectory {
    std::string path;  // as the library opens it, below the install prefix
    int error = 0;     // errno of opening it; 0 when it opened
    size_t order = 0;
};

struct PlanFile {
    std::string path;  // as the library reads it
    size_t order = 0;
};

struct PassedName {
    std::string path;
    PassReason reason;
    // What the path is (a directory, a dangling link), the system's words for
    // an unreadable one, or the file that shadows it; else empty.
    std::string detail;
    size_t order = 0;
};

struct ReadPlan {
    PlanTable table = PlanTable::kDaemons;
    std::vector<PlanDirectory> directories;  // in the order of the directory list
    std::vector<PlanFile> files;             // in the order the library reads them
    std::vector<PassedName> passed_over;     // in the order the walk meets them
};

// The plan of a load below the install prefix and directory list in force.
ReadPlan read_plan(PlanTable table);
// The same order for one directory as it stands (no install prefix, no hook).
ReadPlan directory_plan(const std::string &dir);

// Whether the library reads a path that a walk hands on: a readable regular
// file once links are followed. When not, reason and detail say why.
bool readable_definition(const std::string &path, PassReason &reason, std::string &detail);

// "shadowed by an earlier base.dml", ...: the reason in the words of the plan.
std::string_view pass_reason_text(PassReason r);
// "shadowed", "not-dml", ...: the reason as a JSON value.
std::string_view pass_reason_word(PassReason r);

}  // namespace dctl
