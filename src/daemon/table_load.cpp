// The daemon table and its load: every definition file read into it, then the
// records of the reserved constants moved to their fixed slots.
#include <cstdlib>
#include <cstring>

#include "daemon/entry_handlers.h"
#include "daemon/reserved_constants.h"
#include "reader/definition_read.h"
#include "reader/definition_walk.h"
#include "vorex/platform/hook.h"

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
    (void)reader::read_definition_file(path, "daemon-table", rows);
    // A read that ended inside an entry leaves its record to nobody.
    release_open_entries();
    release_default(dct_default_package);
    release_default(dct_default_binary_path);
}

// Every definition file; fixed.dml unless the skip hook answers yes.
class DaemonFiles final : public reader::DefinitionFiles {
  public:
    void file(const char *path) override { dct_parse_daemon_file(path); }
    bool skip_fixed() override {
        platform_hook_arg_t none[1] = {};
        int32_t reply = 0;
        // A nonzero result with a nonzero reply skips.
        return platform_hook_call("ui_hook_skip_daemon_table", none, &reply) != 0 && reply != 0;
    }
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

int32_t daemon_control_init(void) noexcept {
    // A hook or product service that asks the table while it loads finds it as
    // far as it is read, instead of starting the load again without end.
    static bool loading = false;
    if (dct_count != 0 || loading) return 1;
    loading = true;
    vorex::daemon::DaemonFiles files;
    vorex::reader::walk_definition_files(files);
    vorex::daemon::place_reserved_constants();
    loading = false;
    return 1;
}

