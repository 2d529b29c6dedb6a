// The element handlers of the daemon-table section, reached through
// daemon_field_map: entries and their values (daemon_entry.cpp), init
// passthru (init_passthru.cpp).
#pragma once

#include <vector>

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

// The records of the entries that one daemon file read has opened and not
// closed yet, so that a read that ends inside an entry does not lose them:
// while it lives, the entries that this thread opens are noted here, and it
// releases those left when it goes. Entries opened outside any such read (a
// caller that drives the reader with daemon_field_map itself) go to a list of
// the process that nobody releases.
class OpenEntries {
  public:
    // of_a_read false: the list of the process, never in force.
    explicit OpenEntries(bool of_a_read = true) noexcept;
    ~OpenEntries();
    OpenEntries(const OpenEntries &) = delete;
    OpenEntries &operator=(const OpenEntries &) = delete;

    // False without memory for the note.
    bool remember(dct_t *d) noexcept;
    void forget(const dct_t *d) noexcept;

  private:
    // Innermost last. A read holds at most one open entry a frame, in open_,
    // which needs no allocation; the list of the process may hold more, and
    // those past open_ go to more_.
    dct_t *open_[ELP_FRAME_COUNT] = {};
    size_t count_ = 0;
    std::vector<dct_t *> more_;
    OpenEntries *outer_;
};

}  // namespace vorex::daemon
