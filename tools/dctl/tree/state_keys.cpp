/*
 * Reads --state text into a chassis_state_t and writes such a state back into a report. One table
 * ties each key to its field, and parsing, help text and output all loop over it, so a new row
 * reaches all three. Bad input ends in usage_error, which must not return, as the parser goes on
 * to use the row and number it was checking.
 */
#include "tree/state_keys.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/failure.h"
#include "cli/nearest_name.h"

namespace dctl {

namespace {

// The member pointer lets one row both set and read its field in any state. The size check under
// the table stops the build when a field is added without a row.
struct StateKey {
    std::string_view key;
    int32_t chassis_state_t::*field;
};

// clang-format off
constexpr StateKey kStateKeys[] = {
    /* key               field                                          */
    {"group",            &chassis_state_t::get_protocol_group           },
    {"protocol-master",  &chassis_state_t::is_re_protocol_master        },
    {"protocol-backup",  &chassis_state_t::is_re_protocol_backup        },
    {"protocol-blank",   &chassis_state_t::is_re_protocol_blank         },
    {"lcc",              &chassis_state_t::is_lcc                       },
    {"global-chassis",   &chassis_state_t::is_global_chassis            },
    {"re-master",        &chassis_state_t::re_is_master                 },
    {"re-backup",        &chassis_state_t::re_is_backup                 },
    {"fpc",              &chassis_state_t::is_fpc                       },
};
// clang-format on
static_assert(std::size(kStateKeys) * sizeof(int32_t) == sizeof(chassis_state_t),
              "one key per state query");

// Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. Text left after the number, as in "5x", is
// refused. The range is tested on the wide value, before the cast could cut it.
int32_t parse_answer(std::string_view key, const std::string &text) {
    // strtoll sets errno only on failure, so an old ERANGE would otherwise condemn a good number.
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        usage_error("--state: " + std::string(key) + " needs a 32-bit number, not '" + text + "'");
    return int32_t(v);
}

}  // namespace

// Keys that are not given stay 0, so empty text means a state of zeros. A key given twice keeps
// the last number.
chassis_state_t parse_state(const std::string &text) {
    chassis_state_t st{};
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string_view item = rest.substr(0, rest.find(','));
        // Drops the item and its comma: for "group=5,re-master=1" that is 7 + 1 characters. The
        // minimum covers the last item, which has no comma. A trailing comma is accepted, but an
        // empty item between two commas fails the test for "=".
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            usage_error("--state: '" + std::string(item) + "' is not KEY=NUMBER");
        std::string_view key = item.substr(0, eq);
        const StateKey *row = nullptr;
        for (const StateKey &k : kStateKeys)
            if (k.key == key) row = &k;
        if (!row)
        {
            std::vector<std::string> keys;
            for (const StateKey &k : kStateKeys) keys.emplace_back(k.key);
            usage_error("--state: unknown key '" + std::string(key) + "'" + did_you_mean(key, keys) +
                        " (keys: " + state_keys_help() + ")");
        }
        st.*(row->field) = parse_answer(key, std::string(item.substr(eq + 1)));
    }
    return st;
}

void add_state_block(Report &report, const chassis_state_t &state) {
    Block &b = report.fields("state");
    for (const StateKey &k : kStateKeys)
        b.fields.push_back({std::string(k.key), Value::integer(state.*(k.field))});
}

std::string state_keys_help() {
    std::string keys;
    for (const StateKey &k : kStateKeys) {
        if (!keys.empty()) keys += ", ";
        keys += k.key;
    }
    return keys;
}

}  // namespace dctl
