#include "daemon/dct_parse_dentries.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "daemon/admission.h"
#include "daemon/product_list.h"
#include "daemon/records.h"
#include "reader/c_text.h"
#include "vorex/platform/log.h"
#include "vorex/platform/product.h"
#include "vorex/platform/xml.h"

// A failed insist logs its expression and the handler leaves the element alone.
#define VOREX_INSIST_FAILED(function, expr) \
    logging(0, "%s:%s:%d: insist '%s' failed", "dct_parse_dentries", function, __LINE__, expr)

namespace vorex::daemon {

namespace {

constexpr int32_t kAttributeWords = 41;

// Records of the entries that are open now, innermost last. A file that breaks
// off inside entries leaves them here; the daemon file reader releases them
// after its read, while a caller that drives the reader with daemon_field_map
// itself may leave any number behind. Made once, never destroyed.
std::vector<dct_t *> *g_open_entries = nullptr;

// Without memory for the note the record is only not released should its file break off.
void remember_open(dct_t *d) noexcept {
    vorex::guarded_void([d] {
        if (!g_open_entries) g_open_entries = new std::vector<dct_t *>;
        g_open_entries->push_back(d);
    });
}

void forget_open(const dct_t *d) noexcept {
    if (!g_open_entries) return;
    std::vector<dct_t *> &open = *g_open_entries;
    for (size_t i = open.size(); i-- > 0;) {
        if (open[i] != d) continue;
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

dct_t *record_of(elem_frame_t *frame) noexcept {
    return static_cast<dct_t *>(elp_get_usr_data(frame, 0));
}

// As atoi reads it, without atoi's undefined result on overflow.
int32_t decimal(const char *text) noexcept {
    const int saved = errno;
    const long v = std::strtol(text, nullptr, 10);
    errno = saved;
    return static_cast<int32_t>(v);
}

// A copy of text without the white space at its ends, starting at its own allocation.
char *trimmed_copy(const char *text) noexcept {
    char *copy = dup_text(text);
    if (!copy) return nullptr;
    const char *start = parse_str_trim(copy);
    if (start != copy) std::memmove(copy, start, std::strlen(start) + 1);
    return copy;
}

dip_t *last_group(const dct_t *d) noexcept {
    dip_t *g = d->dc_init_passthru;
    while (g && g->dip_next) g = g->dip_next;
    return g;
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

// Every group is tested, not only the last one: those that passed before give
// the same answer again.
void drop_groups_without_running_product(dct_t *d) noexcept {
    const uint32_t model = product_model_or_base_model();
    for (dip_t *g = d->dc_init_passthru, *next = nullptr; g; g = next) {
        next = g->dip_next;
        if (g->dip_products && product_bit(g->dip_products, model) == 0)
            dc_init_passthru_remove(&d->dc_init_passthru, &d->dc_init_passthru_tail, g);
    }
}

}  // namespace

void release_open_entries() noexcept {
    if (!g_open_entries) return;
    for (dct_t *d : *g_open_entries) dct_free(d);
    g_open_entries->clear();
}

int32_t dc_daemon_entry_open(const field_map_t *, elem_frame_t *frame) noexcept {
    dct_t *d = dct_new();
    if (!d) return 1;  // no memory: the rest of this file is not read
    remember_open(d);
    frame->usr_data = d;
    return 0;
}

int32_t dc_daemon_entry_close(const field_map_t *, elem_frame_t *frame) noexcept {
    // Only the entry's own record: an entry written as <daemon-entry/> has none.
    auto *d = static_cast<dct_t *>(frame->usr_data);
    if (!d) return 0;
    frame->usr_data = nullptr;
    forget_open(d);
    // An init-product after its group closed can still leave the running
    // product out; printing relies on every kept group holding for it.
    drop_groups_without_running_product(d);
    admit_record(d);
    return 0;
}

int32_t dc_daemon_table_close(const field_map_t *, elem_frame_t *) noexcept { return 1; }

int32_t parse_ext_id(const field_map_t *row, elem_frame_t *frame) noexcept {
    if (!frame->text) return 0;
    auto *target = static_cast<int32_t *>(elp_get_usr_data(frame, row->offset));
    if (!target) return 0;
    CText copy(dup_text(frame->text));
    if (!copy) return 0;
    const char *text = parse_str_trim(copy.get());
    const int32_t id = ext_dae_id_from_str(text);
    *target = id != 0 ? id : decimal(text);
    return 0;
}

int32_t parse_visibility(const field_map_t *row, elem_frame_t *frame) noexcept {
    auto *target = static_cast<int32_t *>(elp_get_usr_data(frame, row->offset));
    if (!target) return 0;
    *target = 1;
    if (!frame->attrs) return 0;
    // The words are cut out of a copy: the frame's attribute text stays as it was.
    CText attrs(dup_text(frame->attrs));
    if (!attrs) return 0;
    char *words[kAttributeWords] = {};
    xml_parse_attributes(words, kAttributeWords, attrs.get());
    for (int32_t i = 0; i < kAttributeWords && words[i]; ++i) {
        if (std::strcmp(words[i], "hidden") == 0)
            *target = 0;
        else if (std::strcmp(words[i], "exclude") == 0)
            *target = 2;
    }
    return 0;
}

int32_t parse_product(const field_map_t *row, elem_frame_t *frame) noexcept {
    auto *target = static_cast<uint8_t **>(elp_get_usr_data(frame, row->offset));
    if (target && frame->text) parse_product_list(target, frame->text);
    return 0;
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
        return 0;
    }
    dips->dips_str = trimmed_copy(frame->text);
    // A line without text stays in its group; printing passes it over.
    if (!dips->dips_str) VOREX_INSIST_FAILED("parse_init_passthru", "dips->dips_str");
    append_line(g, dips);
    return 0;
}

int32_t dc_init_passthru_close(const field_map_t *, elem_frame_t *frame) noexcept {
    dct_t *d = record_of(frame);
    if (d) drop_groups_without_running_product(d);
    return 0;
}

}  // namespace vorex::daemon
