#include <cstddef>

#include "require/entry_handlers.h"
#include "vorex/daemon_control.h"

#define AT(field) uint32_t(offsetof(require_entry_t, field))

// clang-format off
const field_map_t require_field_map[] = {
    /* tag              offset         mask            handler                             arg                */
    { "require-entry",  0,             ELP_MASK_OPEN,  vorex::require::require_entry_open,  0                  },
    { "require-entry",  0,             ELP_MASK_CLOSE, vorex::require::require_entry_close, 0                  },
    { "name",           AT(name),      ELP_MASK_CLOSE, parse_string,                        0                  },
    { "alias",          AT(alias),     ELP_MASK_CLOSE, parse_string,                        0                  },
    { "help",           AT(help),      ELP_MASK_CLOSE, parse_string,                        0                  },
    { "constant",       AT(constant),  ELP_MASK_CLOSE, parse_string,                        0                  },
    { "view",           AT(flags),     ELP_MASK_CLOSE, parse_flags,                         REQ_FLAG_VIEW      },
    { "configure",      AT(flags),     ELP_MASK_CLOSE, parse_flags,                         REQ_FLAG_CONFIGURE },
    { "ui-hidden",      AT(flags),     ELP_MASK_CLOSE, parse_flags,                         REQ_FLAG_UI_HIDDEN },
    { nullptr,          0,             0,              nullptr,                             0                  },
};
// clang-format on
