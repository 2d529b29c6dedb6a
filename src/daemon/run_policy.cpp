// Whether a daemon may run on this routing engine: its mode flags against the
// chassis and mastership state, asked afresh at every call.
#include "daemon/run_policy_rules.h"
#include "vorex/daemon_control.h"

uint8_t dct_allow_peer_daemon(const dct_t *d) noexcept {
    // A missing record names no daemon that may run.
    if (!d) return 0;
    return vorex::daemon::run_policy(d, nullptr).result;
}
