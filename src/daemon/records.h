// Creation and release of daemon records and of their init passthru groups.
#pragma once

#include "vorex/daemon_control.h"

namespace vorex::daemon {

// A new record: all zero except the three visibility fields (1) and an empty
// init passthru list. Null without memory.
dct_t *dct_new() noexcept;

// Releases the record with everything it owns; null is ignored.
void dct_free(dct_t *d) noexcept;

// Unlinks group from the list (head, tail link) in constant time and releases
// it with its lines and its product bitmap. The group is one that the open
// handler made; one that is no longer linked where it was is left alone.
void dc_init_passthru_remove(dip_t **head, dip_t ***tail, dip_t *group) noexcept;

// Where the next group goes; mends a tail link that a record made by hand left null.
dip_t **dip_append_slot(dct_t *d) noexcept;

}  // namespace vorex::daemon
