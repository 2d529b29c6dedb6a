#include "daemon/registry.h"

#include <cstdlib>
#include <cstring>

#include "daemon/dct_parse_dentries.h"
#include "daemon/discovery.h"
#include "daemon/product_list.h"
#include "daemon/reserved_constants.h"
#include "daemon/table_slots.h"
#include "vorex/platform/product.h"

extern "C" {

dct_t *dct_table[DCT_TABLE_SIZE];
int32_t dct_count;
char *dct_unsupported_daemons[DCT_TABLE_SIZE];
int32_t dct_unsupported_count;
char *dct_default_package;
char *dct_default_binary_path;

}  // extern "C"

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

void dct_parse_daemon_file(const char *path) noexcept {
    dct_default_package = nullptr;
    dct_default_binary_path = nullptr;
    (void)dct_parse_xml(path, "daemon-table", daemon_field_map);
    // A read that ended inside an entry leaves its record to nobody.
    release_open_entries();
    release_default(dct_default_package);
    release_default(dct_default_binary_path);
}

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

extern "C" {

VOREX_API int32_t daemon_control_init(void) {
    // A hook or product service that asks the table while it loads finds it as
    // far as it is read, instead of starting the load again without end.
    static bool loading = false;
    if (dct_count != 0 || loading) return 1;
    loading = true;
    vorex::daemon::read_definition_files(vorex::daemon::dct_parse_daemon_file,
                                         vorex::daemon::SkipHook::kAsk);
    vorex::daemon::place_reserved_constants();
    loading = false;
    return 1;
}

VOREX_API dct_t *daemon_control_find(const char *name) {
    daemon_control_init();
    if (!name) return nullptr;
    // The table is exported and writable: walk only its own slots, past empty ones.
    const int32_t slots = vorex::queries::table_slots();
    for (int32_t i = 0; i < slots; ++i) {
        const dct_t *d = dct_table[i];
        if (!d) continue;
        if ((d->dc_tag && std::strcmp(d->dc_tag, name) == 0) ||
            (d->dc_alias && std::strcmp(d->dc_alias, name) == 0))
            return dct_table[i];
    }
    return nullptr;
}

VOREX_API dct_t *daemon_control_find_number(int32_t n) {
    daemon_control_init();
    return n >= 0 && n < vorex::queries::table_slots() ? dct_table[n] : nullptr;
}

VOREX_API int32_t daemon_control_max(void) {
    daemon_control_init();
    return dct_count;
}

// The bit's own value, not folded to 1.
VOREX_API int32_t dct_has_product_support(const dct_t *d) {
    if (!d) return 0;
    return static_cast<int32_t>(
        vorex::daemon::product_bit(d->dc_products, product_model_or_base_model()));
}

}  // extern "C"
