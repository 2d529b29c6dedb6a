// The library's entry point: its build record, and the platform hooks set up
// as it is loaded.
#include "vorex/daemon_control.h"
#include "vorex/platform/hook.h"
#include "vorex_build_id.h"

const daemon_control_build_t daemon_control_build_info = {VOREX_VERSION, VOREX_REVISION,
                                                          VOREX_BUILD_DATE};

namespace {

// Runs when the library is loaded, before any exported function can.
__attribute__((constructor)) void init_platform_hooks() { (void)platform_hooks_init("provider"); }

}  // namespace
