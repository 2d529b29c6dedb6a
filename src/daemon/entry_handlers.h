// The element handlers of the daemon-table section, reached through
// daemon_field_map: entries and their values (daemon_entry.cpp), init
// passthru (init_passthru.cpp).
#pragma once

#include "vorex/daemon_control.h"

namespace vorex::daemon {

int32_t dc_daemon_entry_open(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t dc_daemon_entry_close(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t dc_daemon_table_close(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t parse_ext_id(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t parse_visibility(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t parse_product(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t dc_init_passthru_open(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t dc_init_passthru_close(const field_map_t *row, elem_frame_t *frame) noexcept;
int32_t parse_init_passthru(const field_map_t *row, elem_frame_t *frame) noexcept;

// Drops the init passthru groups whose products leave the running product out.
void drop_groups_without_running_product(dct_t *d) noexcept;

// Entries whose element opened and has not closed yet, so that a read that ends
// inside an entry does not lose the record.
void release_open_entries() noexcept;

}  // namespace vorex::daemon
