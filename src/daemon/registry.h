// The daemon table's loader pieces that other files of the table use.
#pragma once

namespace vorex::daemon {

// Reads one definition file into the daemon table, with fresh per-file defaults.
void dct_parse_daemon_file(const char *path) noexcept;

// Moves the records that carry a reserved constant to the constant's slot.
void place_reserved_constants() noexcept;

}  // namespace vorex::daemon
