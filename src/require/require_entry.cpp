#include <cstdlib>
#include <cstring>
#include <string_view>

#include "c_text.h"
#include "reader/frame_stack.h"
#include "reader/load_state.h"
#include "require/constant_binding.h"
#include "require/entry_handlers.h"
#include "require/row_queries.h"
#include "vorex/daemon_control.h"

namespace vorex::require {

namespace {

std::string_view text_or_empty(const char *s) { return s ? std::string_view(s) : std::string_view(); }

// The row that the open handler handed out and that no close has counted yet;
// null for anything else (an empty element, a frame of a caller's own map).
require_entry_t *open_row(const elem_frame_t *frame) {
    if (!frame || !frame->usr_data) return nullptr;
    if (require_count < 0 || require_count >= REQUIRE_MAX) return nullptr;
    require_entry_t *row = &require_table[require_count];
    return frame->usr_data == row ? row : nullptr;
}

// A configure entry in row k becomes the view row k and the control row k + 1.
// Returns false, changing nothing, when a text cannot be made.
bool split_pair(int32_t k, std::string_view help) {
    require_entry_t &view = require_table[k];
    CText view_help(joined_text("Can view ", help));
    CText control_help(joined_text("Can modify ", help));
    CText control_name(joined_text(view.name, "-control"));
    if (!view_help || !control_help || !control_name) return false;

    require_entry_t &control = require_table[k + 1];
    clear_row(control);
    control = view;  // shares alias and constant with the view row
    control.flags &= ~REQ_FLAG_VIEW;
    control.name = control_name.release();
    control.help = control_help.release();
    view.flags &= ~REQ_FLAG_CONFIGURE;
    view.help = view_help.release();
    return true;
}

}  // namespace

void clear_row(require_entry_t &row) noexcept {
    std::free(row.name);
    std::free(row.alias);
    std::free(row.help);
    std::free(row.constant);
    row = require_entry_t{};
}

int32_t require_entry_open(const field_map_t *, elem_frame_t *frame) noexcept {
    if (require_count < 0 || require_count >= REQUIRE_MAX) return 1;  // table full: stop this file
    if (!frame) return 0;
    // An entry inside an entry is none of its own: its children fill the enclosing
    // one, so no counted row is ever written through a stale frame. Only a frame
    // of the read in progress has frames below it to look at.
    if (reader::active_stack_bottom(frame) && reader::usr_data_of(frame, 0)) return 0;
    require_entry_t &row = require_table[require_count];
    clear_row(row);  // an entry abandoned in a broken file leaves nothing behind
    frame->usr_data = &row;
    return 0;
}

int32_t require_entry_close(const field_map_t *, elem_frame_t *frame) noexcept {
    require_entry_t *entry = open_row(frame);
    if (!entry) return 0;
    const int32_t k = require_count;
    // A nameless row would end every name scan before the rows after it.
    if (!entry->name) {
        clear_row(*entry);
        return 0;
    }
    if (entry->flags & REQ_FLAG_CONFIGURE) {
        if (k + 1 >= REQUIRE_MAX) {
            // No room for the control row: the entry stays as read, bound to nothing.
            require_count = REQUIRE_MAX;
            return 1;
        }
        CText help(entry->help);
        if (!split_pair(k, text_or_empty(help.get()))) {
            help.release();
            clear_row(*entry);
            reader::note_out_of_memory();
            return 0;
        }
        bind_constant(entry->constant, k, k + 1);
        require_count = k + 2;
        return 0;
    }
    CText help(entry->help);
    char *own_help = joined_text("Can ", text_or_empty(help.get()));
    if (!own_help) {
        help.release();
        clear_row(*entry);
        reader::note_out_of_memory();
        return 0;
    }
    entry->help = own_help;
    bind_constant(entry->constant, k, -1);
    require_count = k + 1;
    return 0;
}

}  // namespace vorex::require
