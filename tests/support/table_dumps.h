// Canonical dumps of the daemon and permission tables as they stand, for tests
// that compare two loads.
#pragma once

#include <string>

namespace vorex::test {

std::string daemon_table_dump();
std::string permission_table_dump();

}  // namespace vorex::test
