#include <type_traits>

#include "reader/definition_read.h"
#include "reader/definition_walk.h"
#include "require/entry_handlers.h"
#include "require/row_queries.h"
#include "vorex/daemon_control.h"

require_entry_t require_table[REQUIRE_TABLE_SIZE];
int32_t require_count;

// The list and the public header name the same globals: every row's global is
// declared there (it is named here before it is defined), and the header
// declares seventeen.
#define VOREX_REQ_SINGLE(constant, view) \
    static_assert(std::is_same_v<decltype(view), uint64_t>, "declared in the public header");
#define VOREX_REQ_PAIR(constant, view, control) VOREX_REQ_SINGLE(constant, view) VOREX_REQ_SINGLE(constant, control)
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR

#define VOREX_REQ_SINGLE(constant, view) +1
#define VOREX_REQ_PAIR(constant, view, control) +2
static_assert(0
#include "require_constants.inc"
              == 17, "the seventeen REQ_*_BIT masks of the public header");
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR

#define VOREX_REQ_SINGLE(constant, view) uint64_t view;
#define VOREX_REQ_PAIR(constant, view, control) uint64_t view, control;
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR

uint64_t require_all_view, require_all_control, require_op_config, require_all_view_no_secret,
    REQ_NONE, REQ_ALL_BIT;

int32_t require_all_control_index = -1;

namespace {

static_assert(REQUIRE_TABLE_SIZE == REQUIRE_MAX + 1, "the row after the last always stays empty");
static_assert(REQUIRE_MAX == 64, "one row per bit of a permission mask");

// require_count alone cannot guard a load that finds nothing: the calls made
// while loading would start it again, without end.
bool load_in_progress = false;

// Every definition file, fixed.dml included: the skip hook is the daemon table's.
class RequireFiles final : public vorex::reader::DefinitionFiles {
  public:
    void file(const char *path) override {
        static const vorex::reader::RowIndex rows(require_field_map);
        (void)vorex::reader::read_definition_file(path, "require-table", rows);
        // An entry that the reader abandoned must not be found by name as a row.
        if (require_count >= 0 && require_count < REQUIRE_TABLE_SIZE)
            vorex::require::clear_row(require_table[require_count]);
    }
};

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

void require_init(void) noexcept {
    if (require_count != 0 || load_in_progress) return;
    load_in_progress = true;
    // Zeroed, not released: each file read leaves the rows past the last one
    // empty, and a row of an earlier table may share its texts with the next.
    for (require_entry_t &row : require_table) row = require_entry_t{};
    RequireFiles files;
    vorex::reader::walk_definition_files(files);
    gather_aggregates();
    require_all_control_index = require_name_to_index("all-control");
    // Every read of REQ_SECRET_BIT, REQ_FLOW_TAP_OP_BIT or REQ_ALL_BIT in the
    // library comes right after a call of require_init, these two included.
    // Here the load is in progress and both return at once; a program that
    // defines require_init itself sees them as it sees every other such call.
    require_init();
    require_all_view_no_secret = require_all_view & ~REQ_SECRET_BIT;
    REQ_NONE = 0;
    require_init();
    REQ_ALL_BIT = ~REQ_FLOW_TAP_OP_BIT;
    load_in_progress = false;
}
