// The mastership run policy as rows, and its evaluation: the library's
// dct_allow_peer_daemon, and dctl where it says which row decided and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vorex/daemon_control.h"

namespace vorex::daemon {

using StateQuery = int32_t (*)();
using FlagTest = int32_t (*)(const dct_t *);

enum class When : uint8_t { kAlways, kUnmoded, kGroup5, kOtherGroup };

// How one answer is read. kLowByte rows give their low byte itself, not 1:
// callers only test the result for nonzero.
enum class Reading : uint8_t {
    kNone,     // no query: the slot is unused
    kSet,      // whole word, holds when nonzero
    kClear,    // whole word, holds when zero
    kLowByte,  // holds when the low byte is nonzero, and gives it
    kAnyByte,  // always holds and gives the low byte, 0 included
};

struct PolicyCheck {
    StateQuery query;
    Reading reading;
};

struct PolicyRow {
    When when;
    FlagTest flag;  // null: the row needs no flag
    PolicyCheck first, second;
    uint8_t gives;  // result when every check holds and none gave a byte
};

// The rows in the order they are tried; the last one always decides.
std::span<const PolicyRow> run_policy_rows() noexcept;

// Told of every state query that an evaluation asks, in order.
class PolicyTrace {
  public:
    virtual void asked(StateQuery query, int32_t answer) = 0;

  protected:
    ~PolicyTrace() = default;
};

struct PolicyAnswer {
    uint8_t result;
    size_t row;  // index into run_policy_rows() of the row that decided
};

// The group query is asked first, then each row's queries anew; trace may be null.
PolicyAnswer run_policy(const dct_t *d, PolicyTrace *trace) noexcept;

}  // namespace vorex::daemon
