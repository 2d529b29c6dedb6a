// The daemon table indexed by name and by external identifier when a load
// ends, so that a lookup costs about the same for every name.
#pragma once

#include <cstdint>

#include "vorex/daemon_control.h"

namespace vorex::daemon {

// Indexes the table as it stands. Needs no memory of its own, so it cannot
// fail; a table it could not index would only be walked.
void index_table() noexcept;

// What the index says of a lookup. known: the table is still the one indexed,
// and record is what a walk of it finds (null for none). Not known: a caller
// wrote dct_table or dct_count since, and only a walk can tell.
struct Indexed {
    bool known;
    dct_t *record;
};

Indexed indexed_by_name(const char *name) noexcept;
Indexed indexed_by_ext_id(int32_t id) noexcept;

}  // namespace vorex::daemon
