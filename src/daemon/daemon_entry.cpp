// Entries of the daemon-table section: the record of an open entry from its
// open to its admission, and the handlers of its values.
#include "daemon/entry_handlers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "c_text.h"
#include "daemon/admission.h"
#include "daemon/admission_rules.h"
#include "daemon/product_list.h"
#include "daemon/records.h"
#include "vorex/platform/xml.h"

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
    vorex::guarded([d] {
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
    *target = ext_id_of_text(parse_str_trim(copy.get()));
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

}  // namespace vorex::daemon
