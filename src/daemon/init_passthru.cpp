#include <cstdio>
#include <cstdlib>

#include "daemon/records.h"

namespace vorex::daemon {

dip_t **dip_append_slot(dct_t *d) noexcept {
    if (!d->dc_init_passthru_tail) {
        dip_t **slot = &d->dc_init_passthru;
        while (*slot) slot = &(*slot)->dip_next;
        d->dc_init_passthru_tail = slot;
    }
    return d->dc_init_passthru_tail;
}

void dc_init_passthru_remove(dip_t **head, dip_t ***tail, dip_t *group) noexcept {
    if (!head || !group) return;
    dip_t **link = head;
    while (*link && *link != group) link = &(*link)->dip_next;
    if (!*link) return;  // not ours to release
    *link = group->dip_next;
    if (!*link && tail) *tail = link;
    while (dips_t *line = group->dip_lines) {
        group->dip_lines = line->dips_next;
        std::free(line->dips_str);
        std::free(line);
    }
    std::free(group->dip_products);
    std::free(group);
}

}  // namespace vorex::daemon

extern "C" VOREX_API void dct_print_init_passthru(const dct_t *d, FILE *out, const char *prefix) {
    if (!d || !out) return;
    const char *lead = prefix ? prefix : "";
    // The groups that are left all hold for the running product: pruning saw to that.
    for (const dip_t *g = d->dc_init_passthru; g; g = g->dip_next) {
        for (const dips_t *line = g->dip_lines; line; line = line->dips_next) {
            if (line->dips_str) std::fprintf(out, "%s%s;\n", lead, line->dips_str);
        }
    }
}
