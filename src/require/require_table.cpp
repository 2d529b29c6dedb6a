#include <atomic>
#include <cstdlib>
#include <type_traits>

#include "reader/definition_read.h"
#include "reader/definition_walk.h"
#include "reader/load_state.h"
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

#define VOREX_REQ_AGGREGATE(global) \
    static_assert(std::is_same_v<decltype(global), uint64_t>, "declared in the public header");
#include "require_aggregates.inc"
#undef VOREX_REQ_AGGREGATE

#define VOREX_REQ_AGGREGATE(global) +1
static_assert(0
#include "require_aggregates.inc"
              == 6, "the six aggregate masks of the public header");
#undef VOREX_REQ_AGGREGATE

#define VOREX_REQ_AGGREGATE(global) uint64_t global;
#include "require_aggregates.inc"
#undef VOREX_REQ_AGGREGATE

int32_t require_all_control_index = -1;

namespace {

static_assert(REQUIRE_TABLE_SIZE == REQUIRE_MAX + 1, "the row after the last always stays empty");
static_assert(REQUIRE_MAX == 64, "one row per bit of a permission mask");

std::atomic<bool> g_loaded{false};  // set once a load has put a whole table with rows in place
// require_count alone cannot guard a load that finds nothing: the calls made
// while loading would start it again, without end.
thread_local bool t_loading = false;

// Every definition file, fixed.dml included: the skip hook is the daemon table's.
class RequireFiles final : public vorex::reader::DefinitionFiles {
  public:
    bool names_passed_over() const override { return false; }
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

// The globals that a load binds, as they were before it.
class BoundGlobals {
  public:
    BoundGlobals() noexcept
        : masks_{
#define VOREX_REQ_SINGLE(constant, view) view,
#define VOREX_REQ_PAIR(constant, view, control) view, control,
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR
          },
          aggregates_{
#define VOREX_REQ_AGGREGATE(global) global,
#include "require_aggregates.inc"
#undef VOREX_REQ_AGGREGATE
          },
          control_index_(require_all_control_index) {
    }

    void restore() const noexcept {
        const uint64_t *m = masks_;
#define VOREX_REQ_SINGLE(constant, view) view = *m++;
#define VOREX_REQ_PAIR(constant, view, control) view = *m++; control = *m++;
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR
        const uint64_t *a = aggregates_;
#define VOREX_REQ_AGGREGATE(global) global = *a++;
#include "require_aggregates.inc"
#undef VOREX_REQ_AGGREGATE
        require_all_control_index = control_index_;
    }

  private:
    uint64_t masks_[17];
    uint64_t aggregates_[6];
    int32_t control_index_;
};

// Every row goes with its texts; a control row shares its alias and constant
// with the view row before it.
void release_rows() noexcept {
    for (int32_t i = 0; i < REQUIRE_TABLE_SIZE; ++i) {
        require_entry_t &row = require_table[i];
        std::free(row.name);
        std::free(row.help);
        const require_entry_t *before = i > 0 ? &require_table[i - 1] : nullptr;
        if (!before || row.alias != before->alias) std::free(row.alias);
        if (!before || row.constant != before->constant) std::free(row.constant);
    }
    for (require_entry_t &row : require_table) row = require_entry_t{};
    require_count = 0;
}

void load() noexcept {
    const BoundGlobals before;
    // Zeroed, not released: each file read leaves the rows past the last one
    // empty, and a row of an earlier table may share its texts with the next.
    for (require_entry_t &row : require_table) row = require_entry_t{};
    vorex::reader::FailureScope failure(vorex::reader::FailureScope::kLoad, "permission table");
    RequireFiles files;
    vorex::reader::walk_definition_files(files);
    if (failure.failed()) {
        release_rows();
        before.restore();
        failure.log_not_loaded();
        return;
    }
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
}

}  // namespace

void require_init(void) noexcept {
    // After the load the table is only read: no lock.
    if (g_loaded.load(std::memory_order_acquire) && require_count != 0) return;
    vorex::reader::load_table(g_loaded, t_loading, require_count, load);
}
