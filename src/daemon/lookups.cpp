// The lookups of the daemon table: by name, number, external id, product.
#include <cstring>

#include "daemon/name_index.h"
#include "daemon/product_list.h"
#include "daemon/table_slots.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/product.h"

namespace {

bool same_text(const char *text, const char *name) noexcept {
    return text && std::strcmp(text, name) == 0;
}

// The match of dct_name_cmp; daemon_control_find makes it without the call.
bool names_daemon(const dct_t *d, const char *name) noexcept {
    return d && (same_text(d->dc_tag, name) || same_text(d->dc_alias, name));
}

}  // namespace

dct_t *daemon_control_find(const char *name) noexcept {
    daemon_control_init();
    if (!name) return nullptr;
    if (const vorex::daemon::Indexed hit = vorex::daemon::indexed_by_name(name); hit.known)
        return hit.record;
    // The table is exported and writable: walk only its own slots, past empty ones.
    const int32_t slots = vorex::daemon::table_slots();
    for (int32_t i = 0; i < slots; ++i) {
        if (names_daemon(dct_table[i], name)) return dct_table[i];
    }
    return nullptr;
}

dct_t *daemon_control_find_number(int32_t n) noexcept {
    daemon_control_init();
    return n >= 0 && n < vorex::daemon::table_slots() ? dct_table[n] : nullptr;
}

int32_t daemon_control_max(void) noexcept {
    daemon_control_init();
    return dct_count;
}

// The bit's own value, not folded to 1.
int32_t dct_has_product_support(const dct_t *d) noexcept {
    if (!d) return 0;
    return static_cast<int32_t>(
        vorex::daemon::product_bit(d->dc_products, product_model_or_base_model()));
}

int32_t daemon_control_name_to_index(const char *name) noexcept {
    (void)daemon_control_init();
    if (!name) return 0;
    const int32_t slots = vorex::daemon::table_slots();
    for (int32_t i = 0; i < slots; ++i) {
        if (dct_name_cmp(dct_table[i], name)) return i;
    }
    // Index 0 is also DAE_NONE's place: "no such daemon" and "the none daemon" look alike.
    return 0;
}

dct_t *daemon_control_find_ext_number(int32_t id) noexcept {
    (void)daemon_control_init();
    if (const vorex::daemon::Indexed hit = vorex::daemon::indexed_by_ext_id(id); hit.known)
        return hit.record;
    const int32_t slots = vorex::daemon::table_slots();
    for (int32_t i = 0; i < slots; ++i) {
        dct_t *d = dct_table[i];
        if (d && d->dc_ext_id == id) return d;
    }
    return nullptr;
}

int32_t dct_name_cmp(const dct_t *d, const char *name) noexcept {
    return name && names_daemon(d, name) ? 1 : 0;
}

int32_t dct_is_dds(const dct_t *d) noexcept { return d && same_text(d->dc_tag, "cmdd"); }

int32_t dct_daemon_unsupported(const char *name) noexcept {
    if (!name) return 0;
    int32_t n = dct_unsupported_count;
    if (n > DCT_TABLE_SIZE) n = DCT_TABLE_SIZE;
    // The list is filled in order, so the first empty entry ends it.
    for (int32_t i = 0; i < n && dct_unsupported_daemons[i]; ++i) {
        if (std::strcmp(dct_unsupported_daemons[i], name) == 0) return 1;
    }
    return 0;
}
