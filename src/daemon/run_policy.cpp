// Whether a daemon may run on this routing engine: its mode flags against the
// chassis and mastership state, asked afresh at every call.
#include <cstdint>
#include <iterator>

#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"

namespace {

using StateQuery = int32_t (*)();
using FlagTest = int32_t (*)(const dct_t *);

enum class When : uint8_t { Always, Unmoded, Group5, OtherGroup };

// How one answer is read. LowByte rows give their low byte itself, not 1:
// callers only test the result for nonzero.
enum class Reading : uint8_t {
    None,     // no query: the slot is unused
    Set,      // whole word, holds when nonzero
    Clear,    // whole word, holds when zero
    LowByte,  // holds when the low byte is nonzero, and gives it
    AnyByte,  // always holds and gives the low byte, 0 included
};

struct Check {
    StateQuery query;
    Reading reading;
};

struct Row {
    When when;
    FlagTest flag;  // null: the row needs no flag
    Check first, second;
    uint8_t gives;  // result when every check holds and none gave a byte
};

constexpr Check kNone = {nullptr, Reading::None};

// The first row whose flag is set and whose checks hold decides; each row asks
// its queries again, left to right, stopping at the first that fails.
// clang-format off
constexpr Row kRows[] = {
    /* when               flag                          first                                         second                                      gives */
    { When::Unmoded,    nullptr,                        kNone,                                        kNone,                                      1 },
    { When::Group5,     dct_is_mode_protocol_master,    {nmchassis_is_re_protocol_master, Reading::LowByte}, kNone,                               0 },
    { When::Group5,     dct_is_mode_protocol_backup,    {nmchassis_is_re_protocol_backup, Reading::LowByte}, kNone,                               0 },
    { When::Group5,     dct_is_mode_linecard_master,    {nmchassis_is_lcc,                Reading::Set},     {mcontrol_re_is_master, Reading::Set}, 1 },
    { When::Group5,     dct_is_mode_linecard_backup,    {nmchassis_is_re_protocol_blank,  Reading::Set},     {mcontrol_re_is_backup, Reading::Set}, 1 },
    { When::OtherGroup, dct_is_mode_protocol_master,    {mcontrol_is_global_chassis,      Reading::Set},     {mcontrol_re_is_master, Reading::Set}, 1 },
    { When::OtherGroup, dct_is_mode_protocol_backup,    {mcontrol_is_global_chassis,      Reading::Set},     {mcontrol_re_is_backup, Reading::Set}, 1 },
    { When::OtherGroup, dct_is_mode_linecard_master,    {mcontrol_is_global_chassis,      Reading::Clear},   {mcontrol_re_is_master, Reading::Set}, 1 },
    { When::OtherGroup, dct_is_mode_linecard_backup,    {mcontrol_is_global_chassis,      Reading::Clear},   {mcontrol_re_is_backup, Reading::Set}, 1 },
    { When::Always,     dct_is_mode_chassis_master,     {mcontrol_re_is_master,           Reading::LowByte}, kNone,                               0 },
    { When::Always,     dct_is_mode_chassis_backup,     {mcontrol_re_is_backup,           Reading::LowByte}, kNone,                               0 },
    { When::Always,     dct_is_mode_all_master,         {mcontrol_re_is_master,           Reading::LowByte}, kNone,                               0 },
    { When::Always,     dct_is_mode_all_backup,         {mcontrol_re_is_backup,           Reading::LowByte}, kNone,                               0 },
    { When::Always,     dct_is_mode_chassis_fpc,        {mcontrol_is_fpc,                 Reading::AnyByte}, kNone,                               0 },
    { When::Always,     nullptr,                        kNone,                                        kNone,                                      0 },
};
// clang-format on
static_assert(std::size(kRows) == 15);

bool applies(When when, bool moded, bool group5) noexcept {
    switch (when) {
        case When::Always:
            return true;
        case When::Unmoded:
            return !moded;
        case When::Group5:
            return group5;
        case When::OtherGroup:
            return !group5;
    }
    return false;
}

// False when the check fails; a byte-reading check stores what it gives.
bool holds(const Check &c, uint8_t &result) noexcept {
    if (c.reading == Reading::None) return true;
    const int32_t answer = c.query();
    const auto low = static_cast<uint8_t>(answer & 0xff);
    switch (c.reading) {
        case Reading::None:
            return true;
        case Reading::Set:
            return answer != 0;
        case Reading::Clear:
            return answer == 0;
        case Reading::LowByte:
            result = low;
            return low != 0;
        case Reading::AnyByte:
            result = low;
            return true;
    }
    return false;
}

}  // namespace

uint8_t dct_allow_peer_daemon(const dct_t *d) noexcept {
    // A missing record names no daemon that may run.
    if (!d) return 0;
    const bool moded = dct_is_mode_present(d) != 0;
    const bool group5 = nmchassis_get_protocol_group() == 5;
    for (const Row &row : kRows) {
        if (!applies(row.when, moded, group5)) continue;
        if (row.flag && !row.flag(d)) continue;
        uint8_t result = row.gives;
        if (holds(row.first, result) && holds(row.second, result)) return result;
    }
    return 0;
}
