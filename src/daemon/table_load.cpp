// The daemon table and its load: every definition file read into it, then the
// records of the reserved constants moved to their fixed slots.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "daemon/admission_rules.h"
#include "daemon/entry_handlers.h"
#include "daemon/name_index.h"
#include "daemon/records.h"
#include "daemon/reserved_constants.h"
#include "daemon/table_slots.h"
#include "reader/definition_read.h"
#include "reader/definition_walk.h"
#include "reader/load_state.h"

dct_t *dct_table[DCT_TABLE_SIZE];
int32_t dct_count;
char *dct_unsupported_daemons[DCT_TABLE_SIZE];
int32_t dct_unsupported_count;
char *dct_default_package;
char *dct_default_binary_path;

namespace vorex::daemon {

namespace {

void release_default(char *&text) noexcept {
    std::free(text);
    text = nullptr;
}

void put(dct_t *d, int32_t slot) noexcept {
    dct_table[slot] = d;
    d->dc_index = slot;
}

// Where the record at slot i belongs: its fixed slot, or i when it stays. A fixed
// slot past the table cannot be exchanged into, and a slot already held by a
// record of the same constant keeps that record, so the walk always ends.
int32_t destination(int32_t i) noexcept {
    const dct_t *d = dct_table[i];
    const int32_t t = reserved_constant_index(d->dc_constant);
    if (t < 0 || t == i || t >= dct_count) return i;
    const dct_t *there = dct_table[t];
    if (there->dc_constant && std::strcmp(there->dc_constant, d->dc_constant) == 0) return i;
    return t;
}

}  // namespace

// Reads one definition file into the daemon table, with fresh per-file defaults.
void dct_parse_daemon_file(const char *path) noexcept {
    dct_default_package = nullptr;
    dct_default_binary_path = nullptr;
    static const reader::RowIndex rows(daemon_field_map);
    {
        // A read that ends inside an entry leaves its record to nobody.
        OpenEntries open;
        (void)reader::read_definition_file(path, "daemon-table", rows);
    }
    release_default(dct_default_package);
    release_default(dct_default_binary_path);
}

// Every definition file; fixed.dml unless the skip hook answers yes.
class DaemonFiles final : public reader::DefinitionFiles {
  public:
    void file(const char *path) override { dct_parse_daemon_file(path); }
    bool skip_fixed(const char *) override { return fixed_file_skipped(); }
    bool names_passed_over() const override { return false; }
};

// Moves the records that carry a reserved constant to the constant's slot.
void place_reserved_constants() noexcept {
    for (int32_t i = 0; i < dct_count; ++i) {
        // Each exchange settles one record at its fixed slot for good, so this
        // runs at most dct_count times in all.
        for (int32_t t = destination(i); t != i; t = destination(i)) {
            dct_t *displaced = dct_table[t];
            put(dct_table[i], t);
            put(displaced, i);
        }
    }
}

}  // namespace vorex::daemon

namespace vorex::daemon {

namespace {

std::atomic<bool> g_loaded{false};  // set once a load has put a whole table with rows in place
thread_local bool t_loading = false;

// What this load added and nothing else goes, so the table is as before it.
void release_load(int32_t unsupported_before) noexcept {
    for (int32_t i = 0; i < table_slots(); ++i) {
        dct_free(dct_table[i]);
        dct_table[i] = nullptr;
    }
    dct_count = 0;
    for (int32_t i = unsupported_before; i < dct_unsupported_count && i < DCT_TABLE_SIZE; ++i) {
        std::free(dct_unsupported_daemons[i]);
        dct_unsupported_daemons[i] = nullptr;
    }
    dct_unsupported_count = unsupported_before;
}

void load() noexcept {
    const int32_t unsupported_before = dct_unsupported_count;
    reader::FailureScope failure(reader::FailureScope::kLoad, "daemon table");
    DaemonFiles files;
    reader::walk_definition_files(files);
    if (failure.failed()) {
        release_load(unsupported_before);
        failure.log_not_loaded();
        return;
    }
    place_reserved_constants();
    index_table();
}

}  // namespace

}  // namespace vorex::daemon

int32_t daemon_control_init(void) noexcept {
    using namespace vorex::daemon;
    // After the load the table is only read: no lock.
    if (g_loaded.load(std::memory_order_acquire) && dct_count != 0) return 1;
    // A hook or product service that asks the table while it loads finds it as
    // far as it is read, instead of starting the load again without end.
    vorex::reader::load_table(g_loaded, t_loading, dct_count, load);
    return 1;
}
