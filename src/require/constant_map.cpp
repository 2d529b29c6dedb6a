#include <array>
#include <cstring>

#include "require/constant_binding.h"
#include "require/row_queries.h"
#include "vorex/daemon_control.h"

namespace vorex::require {

namespace {

// A pair constant has a control global; its entry is meant to carry "configure".
struct ConstantBinding {
    const char *constant;
    uint64_t *view;
    uint64_t *control;
};

constexpr ConstantBinding require_constant_map[] = {
#define VOREX_REQ_SINGLE(constant, view) {#constant, &view, nullptr},
#define VOREX_REQ_PAIR(constant, view, control) {#constant, &view, &control},
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR
    {nullptr, nullptr, nullptr},
};

// 13 constants and the end row: 13 view globals and 4 control globals, the 17
// exported REQ_*_BIT masks, each in one place.
static_assert(std::size(require_constant_map) == 14);

}  // namespace

void bind_constant(const char *constant, int32_t view_row, int32_t control_row) noexcept {
    if (!constant) return;
    // Every row is tried; the last entry closed with a constant wins.
    for (const ConstantBinding *b = require_constant_map; b->constant; ++b) {
        if (std::strcmp(b->constant, constant) != 0) continue;
        *b->view = row_bit(view_row);
        if (b->control) *b->control = control_row >= 0 ? row_bit(control_row) : 0;
    }
}

}  // namespace vorex::require
