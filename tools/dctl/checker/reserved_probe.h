// Which daemon constants the library reserves. Its table of reserved constants
// is internal, so dctl asks the library itself: a load of a small probe tree in
// a child process shows whether an entry with the constant moves to a fixed index.
#pragma once

#include <optional>
#include <string>

namespace dctl {

// The fixed index of a reserved constant; nullopt when the library does not
// reserve it, or when the probe could not run (then nothing is claimed).
struct ReservedAnswer {
    bool known = false;        // the probe ran
    std::optional<int> index;  // reserved, at this index
};

ReservedAnswer reserved_constant(const std::string &constant);

}  // namespace dctl
