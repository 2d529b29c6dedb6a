// Entries of the daemon-table section: the record of an open entry from its
// open to its admission, and the handlers of its values.
#include "daemon/entry_handlers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "c_text.h"
#include "daemon/admission.h"
#include "daemon/admission_rules.h"
#include "daemon/product_list.h"
#include "daemon/records.h"
#include "reader/frame_stack.h"
#include "reader/load_state.h"
#include "vorex/platform/xml.h"

namespace vorex::daemon {

using reader::note_out_of_memory;

namespace {

constexpr int32_t kAttributeWords = 41;

thread_local OpenEntries *t_open = nullptr;  // the daemon file read in progress on this thread
OpenEntries *g_unowned = nullptr;             // made once, never destroyed

OpenEntries *open_entries() noexcept {
    if (t_open) return t_open;
    return vorex::guarded<OpenEntries *>(nullptr, [] {
        if (!g_unowned) g_unowned = new OpenEntries(false);
        return g_unowned;
    });
}

}  // namespace

OpenEntries::OpenEntries(bool of_a_read) noexcept : outer_(t_open) {
    if (of_a_read) t_open = this;
}

OpenEntries::~OpenEntries() {
    for (size_t i = 0; i < count_; ++i) dct_free(open_[i]);
    for (dct_t *d : more_) dct_free(d);
    if (t_open == this) t_open = outer_;
}

bool OpenEntries::remember(dct_t *d) noexcept {
    if (count_ < std::size(open_) && more_.empty()) {
        open_[count_++] = d;
        return true;
    }
    return vorex::guarded(false, [&] {
        more_.push_back(d);
        return true;
    });
}

void OpenEntries::forget(const dct_t *d) noexcept {
    for (size_t i = more_.size(); i-- > 0;) {
        if (more_[i] != d) continue;
        more_.erase(more_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
    for (size_t i = count_; i-- > 0;) {
        if (open_[i] != d) continue;
        std::copy(open_ + i + 1, open_ + count_, open_ + i);
        --count_;
        return;
    }
}

int32_t dc_daemon_entry_open(const field_map_t *, elem_frame_t *frame) noexcept {
    // Without memory the rest of this file is not read, and its load fails.
    dct_t *d = dct_new();
    OpenEntries *open = d ? open_entries() : nullptr;
    if (!open || !open->remember(d)) {
        dct_free(d);
        note_out_of_memory();
        return 1;
    }
    frame->usr_data = d;
    return 0;
}

int32_t dc_daemon_entry_close(const field_map_t *, elem_frame_t *frame) noexcept {
    // Only the entry's own record: an entry written as <daemon-entry/> has none.
    auto *d = static_cast<dct_t *>(frame->usr_data);
    if (!d) return 0;
    frame->usr_data = nullptr;
    if (OpenEntries *open = open_entries()) open->forget(d);
    // An init-product after its group closed can still leave the running
    // product out; printing relies on every kept group holding for it.
    drop_groups_without_running_product(d);
    admit_record(d);
    return 0;
}

int32_t dc_daemon_table_close(const field_map_t *, elem_frame_t *) noexcept { return 1; }

int32_t parse_ext_id(const field_map_t *row, elem_frame_t *frame) noexcept {
    if (!frame->text) return 0;
    auto *target = static_cast<int32_t *>(reader::usr_data_of(frame, row->offset));
    if (!target) return 0;
    ScratchText copy(frame->text);
    if (!copy) {
        note_out_of_memory();
        return 0;
    }
    *target = ext_id_of_text(parse_str_trim(copy.get()));
    return 0;
}

int32_t parse_visibility(const field_map_t *row, elem_frame_t *frame) noexcept {
    auto *target = static_cast<int32_t *>(reader::usr_data_of(frame, row->offset));
    if (!target) return 0;
    *target = 1;
    if (!frame->attrs) return 0;
    // The words are cut out of a copy: the frame's attribute text stays as it was.
    ScratchText attrs(frame->attrs);
    if (!attrs) {
        note_out_of_memory();
        return 0;
    }
    char *words[kAttributeWords] = {};
    xml_parse_attributes(words, kAttributeWords, attrs.get());
    // Most words are neither: their first byte tells without a comparison.
    for (int32_t i = 0; i < kAttributeWords && words[i]; ++i) {
        if (words[i][0] == 'h' && std::strcmp(words[i], "hidden") == 0)
            *target = 0;
        else if (words[i][0] == 'e' && std::strcmp(words[i], "exclude") == 0)
            *target = 2;
    }
    return 0;
}

int32_t parse_product(const field_map_t *row, elem_frame_t *frame) noexcept {
    auto *target = static_cast<uint8_t **>(reader::usr_data_of(frame, row->offset));
    if (target && frame->text) parse_product_list(target, frame->text);
    return 0;
}

}  // namespace vorex::daemon
