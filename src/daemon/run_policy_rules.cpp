#include "daemon/run_policy_rules.h"

#include <iterator>

#include "vorex/platform/chassis.h"

namespace vorex::daemon {

namespace {

constexpr PolicyCheck kNone = {nullptr, Reading::kNone};

// The first row whose flag is set and whose checks hold decides; each row asks
// its queries again, left to right, stopping at the first that fails.
// clang-format off
constexpr PolicyRow kRows[] = {
    /* when               flag                          first                                          second                                       gives */
    { When::kUnmoded,    nullptr,                        kNone,                                         kNone,                                       1 },
    { When::kGroup5,     dct_is_mode_protocol_master,    {nmchassis_is_re_protocol_master, Reading::kLowByte}, kNone,                                0 },
    { When::kGroup5,     dct_is_mode_protocol_backup,    {nmchassis_is_re_protocol_backup, Reading::kLowByte}, kNone,                                0 },
    { When::kGroup5,     dct_is_mode_linecard_master,    {nmchassis_is_lcc,                Reading::kSet},     {mcontrol_re_is_master, Reading::kSet}, 1 },
    { When::kGroup5,     dct_is_mode_linecard_backup,    {nmchassis_is_re_protocol_blank,  Reading::kSet},     {mcontrol_re_is_backup, Reading::kSet}, 1 },
    { When::kOtherGroup, dct_is_mode_protocol_master,    {mcontrol_is_global_chassis,      Reading::kSet},     {mcontrol_re_is_master, Reading::kSet}, 1 },
    { When::kOtherGroup, dct_is_mode_protocol_backup,    {mcontrol_is_global_chassis,      Reading::kSet},     {mcontrol_re_is_backup, Reading::kSet}, 1 },
    { When::kOtherGroup, dct_is_mode_linecard_master,    {mcontrol_is_global_chassis,      Reading::kClear},   {mcontrol_re_is_master, Reading::kSet}, 1 },
    { When::kOtherGroup, dct_is_mode_linecard_backup,    {mcontrol_is_global_chassis,      Reading::kClear},   {mcontrol_re_is_backup, Reading::kSet}, 1 },
    { When::kAlways,     dct_is_mode_chassis_master,     {mcontrol_re_is_master,           Reading::kLowByte}, kNone,                                0 },
    { When::kAlways,     dct_is_mode_chassis_backup,     {mcontrol_re_is_backup,           Reading::kLowByte}, kNone,                                0 },
    { When::kAlways,     dct_is_mode_all_master,         {mcontrol_re_is_master,           Reading::kLowByte}, kNone,                                0 },
    { When::kAlways,     dct_is_mode_all_backup,         {mcontrol_re_is_backup,           Reading::kLowByte}, kNone,                                0 },
    { When::kAlways,     dct_is_mode_chassis_fpc,        {mcontrol_is_fpc,                 Reading::kAnyByte}, kNone,                                0 },
    { When::kAlways,     nullptr,                        kNone,                                         kNone,                                       0 },
};
// clang-format on
static_assert(std::size(kRows) == 15);
static_assert(kRows[std::size(kRows) - 1].when == When::kAlways &&
                  !kRows[std::size(kRows) - 1].flag,
              "the last row decides when no other does");

bool applies(When when, bool moded, bool group5) noexcept {
    switch (when) {
        case When::kAlways:
            return true;
        case When::kUnmoded:
            return !moded;
        case When::kGroup5:
            return group5;
        case When::kOtherGroup:
            return !group5;
    }
    return false;
}

int32_t ask(StateQuery query, PolicyTrace *trace) noexcept {
    const int32_t answer = query();
    if (trace) trace->asked(query, answer);
    return answer;
}

// False when the check fails; a byte-reading check stores what it gives.
bool holds(const PolicyCheck &c, uint8_t &result, PolicyTrace *trace) noexcept {
    if (c.reading == Reading::kNone) return true;
    const int32_t answer = ask(c.query, trace);
    const auto low = static_cast<uint8_t>(answer & 0xff);
    switch (c.reading) {
        case Reading::kNone:
            return true;
        case Reading::kSet:
            return answer != 0;
        case Reading::kClear:
            return answer == 0;
        case Reading::kLowByte:
            result = low;
            return low != 0;
        case Reading::kAnyByte:
            result = low;
            return true;
    }
    return false;
}

}  // namespace

std::span<const PolicyRow> run_policy_rows() noexcept { return kRows; }

PolicyAnswer run_policy(const dct_t *d, PolicyTrace *trace) noexcept {
    const bool moded = dct_is_mode_present(d) != 0;
    const bool group5 = ask(nmchassis_get_protocol_group, trace) == 5;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const PolicyRow &row = kRows[i];
        if (!applies(row.when, moded, group5)) continue;
        if (row.flag && !row.flag(d)) continue;
        uint8_t result = row.gives;
        if (holds(row.first, result, trace) && holds(row.second, result, trace)) return {result, i};
    }
    return {0, std::size(kRows) - 1};
}

}  // namespace vorex::daemon
