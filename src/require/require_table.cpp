#include "daemon/discovery.h"
#include "require/require_rows.h"

require_entry_t require_table[REQUIRE_TABLE_SIZE];
int32_t require_count;

uint64_t REQ_CONFIG_BIT, REQ_CONFIG_CONTROL_BIT, REQ_CONFIGURE_BIT, REQ_CONTROL_BIT, REQ_EDIT_BIT,
    REQ_FIELD_BIT, REQ_FLOPPY_BIT, REQ_FLOW_TAP_OP_BIT, REQ_INTERFACE_BIT, REQ_INTERFACE_CONTROL_BIT,
    REQ_ROLLBACK_BIT, REQ_SECRET_BIT, REQ_SECRET_CONTROL_BIT, REQ_TRACE_BIT, REQ_TRACE_CONTROL_BIT,
    REQ_VIEW_CONFIG_BIT, REQ_WHEEL_BIT;

uint64_t require_all_view, require_all_control, require_op_config, require_all_view_no_secret,
    REQ_NONE, REQ_ALL_BIT;

int32_t require_all_control_index = -1;

namespace {

static_assert(REQUIRE_TABLE_SIZE == REQUIRE_MAX + 1, "the row after the last always stays empty");
static_assert(REQUIRE_MAX == 64, "one row per bit of a permission mask");

// require_count alone cannot guard a load that finds nothing: the calls made
// while loading would start it again, without end.
bool load_in_progress = false;

void read_one_require_file(const char *path) {
    (void)dct_parse_xml(path, "require-table", require_field_map);
    // An entry that the reader abandoned must not be found by name as a row.
    if (require_count >= 0 && require_count < REQUIRE_TABLE_SIZE)
        vorex::require::clear_row(require_table[require_count]);
}

void gather_aggregates() {
    uint64_t view = 0, control = 0, op = 0;
    for (int32_t i = 0; i < require_count && i < REQUIRE_MAX; ++i) {
        const uint32_t flags = require_table[i].flags;
        if (flags & REQ_FLAG_VIEW) view |= vorex::require::row_bit(i);
        if (flags & REQ_FLAG_CONFIGURE) control |= vorex::require::row_bit(i);
        if (!(flags & (REQ_FLAG_VIEW | REQ_FLAG_CONFIGURE))) op |= vorex::require::row_bit(i);
    }
    require_all_view = view;
    require_all_control = control;
    require_op_config = op;
}

}  // namespace

void require_init(void) {
    if (require_count != 0 || load_in_progress) return;
    load_in_progress = true;
    // Zeroed, not released: each file read leaves the rows past the last one
    // empty, and a row of an earlier table may share its texts with the next.
    for (require_entry_t &row : require_table) row = require_entry_t{};
    vorex::daemon::read_definition_files(read_one_require_file, vorex::daemon::SkipHook::kIgnore);
    gather_aggregates();
    require_all_control_index = require_name_to_index("all-control");
    require_init();
    require_all_view_no_secret = require_all_view & ~REQ_SECRET_BIT;
    REQ_NONE = 0;
    require_init();
    REQ_ALL_BIT = ~REQ_FLOW_TAP_OP_BIT;
    load_in_progress = false;
}
