// Init passthru: the groups of lines that a daemon entry hands the process
// supervisor, their handlers, list operations, pruning and printing.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon/admission_rules.h"
#include "daemon/entry_handlers.h"
#include "daemon/product_list.h"
#include "daemon/records.h"
#include "reader/frame_stack.h"
#include "reader/load_state.h"
#include "reader/value_text.h"
#include "vorex/platform/log.h"
#include "vorex/platform/product.h"

// A failed insist logs its expression and the handler leaves the element alone.
#define VOREX_INSIST_FAILED(function, expr) \
    logging(0, "%s:%s:%d: insist '%s' failed", "dct_parse_dentries", function, __LINE__, expr)

namespace vorex::daemon {

namespace {

dct_t *record_of(elem_frame_t *frame) noexcept {
    return static_cast<dct_t *>(reader::usr_data_of(frame, 0));
}

static_assert(offsetof(dip_t, dip_next) == 0, "a group's next link is where the group starts");

// The group whose next link the tail points at: no walk, so N groups cost N.
dip_t *last_group(dct_t *d) noexcept {
    dip_t **tail = dip_append_slot(d);
    return tail == &d->dc_init_passthru ? nullptr : reinterpret_cast<dip_t *>(tail);
}

void release_group(dip_t *group) noexcept {
    while (dips_t *line = group->dip_lines) {
        group->dip_lines = line->dips_next;
        std::free(line->dips_str);
        std::free(line);
    }
    std::free(group->dip_products);
    std::free(group);
}

void append_line(dip_t *g, dips_t *line) noexcept {
    if (!g->dip_lines_tail) {
        dips_t **slot = &g->dip_lines;
        while (*slot) slot = &(*slot)->dips_next;
        g->dip_lines_tail = slot;
    }
    line->dips_next = nullptr;
    *g->dip_lines_tail = line;
    g->dip_lines_tail = &line->dips_next;
}

}  // namespace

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
    release_group(group);
}

// The groups that leave the running product out go, in one pass.
void drop_groups_without_running_product(dct_t *d) noexcept {
    const uint32_t model = product_model_or_base_model();
    dip_t **link = &d->dc_init_passthru;
    while (dip_t *g = *link) {
        if (passthru_group_kept(g->dip_products, model)) {
            link = &g->dip_next;
            continue;
        }
        *link = g->dip_next;
        release_group(g);
    }
    d->dc_init_passthru_tail = link;
}


int32_t dc_init_passthru_open(const field_map_t *, elem_frame_t *frame) noexcept {
    dct_t *d = record_of(frame);
    if (!d) {
        VOREX_INSIST_FAILED("dc_init_passthru_open", "dct");
        return 0;
    }
    auto *dip = static_cast<dip_t *>(std::calloc(1, sizeof(dip_t)));
    if (!dip) {
        VOREX_INSIST_FAILED("dc_init_passthru_open", "dip");
        reader::note_out_of_memory();
        return 0;
    }
    dip->dip_lines_tail = &dip->dip_lines;
    dip_t **slot = dip_append_slot(d);
    *slot = dip;
    d->dc_init_passthru_tail = &dip->dip_next;
    return 0;
}

int32_t parse_init_passthru(const field_map_t *, elem_frame_t *frame) noexcept {
    dct_t *d = record_of(frame);
    if (!d) {
        VOREX_INSIST_FAILED("parse_init_passthru", "dct");
        return 0;
    }
    dip_t *g = last_group(d);
    if (!g || !frame->text || !frame->tag) return 0;
    if (std::strcmp(frame->tag, "init-product") == 0) {
        parse_product_list(&g->dip_products, frame->text);
        return 0;
    }
    if (std::strcmp(frame->tag, "init-line") != 0) return 0;
    auto *dips = static_cast<dips_t *>(std::calloc(1, sizeof(dips_t)));
    if (!dips) {
        VOREX_INSIST_FAILED("parse_init_passthru", "dips");
        reader::note_out_of_memory();
        return 0;
    }
    dips->dips_str = reader::trimmed_copy(frame->text);
    // A line without text stays in its group (printing passes it over) until
    // the load, which cannot stand without it, is released.
    if (!dips->dips_str) {
        VOREX_INSIST_FAILED("parse_init_passthru", "dips->dips_str");
        reader::note_out_of_memory();
    }
    append_line(g, dips);
    return 0;
}

// Groups are pruned once, when their entry closes: a pruning at every group's
// close made N groups of one entry cost N squared. Until then a line or a
// product list outside every group goes to the last group of the entry.
int32_t dc_init_passthru_close(const field_map_t *, elem_frame_t *) noexcept { return 0; }

}  // namespace vorex::daemon

void dct_print_init_passthru(const dct_t *d, FILE *out, const char *prefix) noexcept {
    if (!d || !out) return;
    const char *lead = prefix ? prefix : "";
    // The groups that are left all hold for the running product: pruning saw to that.
    for (const dip_t *g = d->dc_init_passthru; g; g = g->dip_next) {
        for (const dips_t *line = g->dip_lines; line; line = line->dips_next) {
            if (line->dips_str) std::fprintf(out, "%s%s;\n", lead, line->dips_str);
        }
    }
}
