#include <array>
#include <cstring>

#include "require/require_rows.h"

namespace vorex::require {

namespace {

// A pair constant has a control global; its entry is meant to carry "configure".
struct ConstantBinding {
    const char *constant;
    uint64_t *view;
    uint64_t *control;
};

// clang-format off
constexpr ConstantBinding require_constant_map[] = {
    /* constant            view-bit global         control-bit global         */
    { "REQ_CONFIG",        &REQ_CONFIG_BIT,        &REQ_CONFIG_CONTROL_BIT    },
    { "REQ_CONFIGURE",     &REQ_CONFIGURE_BIT,     nullptr                    },
    { "REQ_CONTROL",       &REQ_CONTROL_BIT,       nullptr                    },
    { "REQ_EDIT",          &REQ_EDIT_BIT,          nullptr                    },
    { "REQ_FIELD",         &REQ_FIELD_BIT,         nullptr                    },
    { "REQ_FLOPPY",        &REQ_FLOPPY_BIT,        nullptr                    },
    { "REQ_FLOW_TAP_OP",   &REQ_FLOW_TAP_OP_BIT,   nullptr                    },
    { "REQ_INTERFACE",     &REQ_INTERFACE_BIT,     &REQ_INTERFACE_CONTROL_BIT },
    { "REQ_ROLLBACK",      &REQ_ROLLBACK_BIT,      nullptr                    },
    { "REQ_SECRET",        &REQ_SECRET_BIT,        &REQ_SECRET_CONTROL_BIT    },
    { "REQ_TRACE",         &REQ_TRACE_BIT,         &REQ_TRACE_CONTROL_BIT     },
    { "REQ_VIEW_CONFIG",   &REQ_VIEW_CONFIG_BIT,   nullptr                    },
    { "REQ_WHEEL",         &REQ_WHEEL_BIT,         nullptr                    },
    { nullptr,             nullptr,                nullptr                    },
};
// clang-format on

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
