/*
 * Explains a run policy answer by running the library's evaluation with a trace that logs each
 * state query, then holding the deciding row against the given state. When the answer is 0, the
 * other rows of the daemon's flags are gone through too, for what they lacked. add_policy_reason
 * then writes the result into a report. The evaluation is not handed the state, so the caller must
 * pass the same one that the state queries answer, or the needs would not fit the answer.
 */
#include "tree/run_policy_reason.h"

#include <algorithm>
#include <string_view>

#include "daemon/run_policy_rules.h"
#include "tree/state_keys.h"

namespace dctl {

namespace {

using vorex::daemon::PolicyCheck;
using vorex::daemon::PolicyRow;
using vorex::daemon::Reading;
using vorex::daemon::When;

struct FlagAccessor {
    std::string_view name;
    vorex::daemon::FlagTest test;
};

// The macro turns each entry of the included list into a row and drops its bit, so a flag added to
// that list gets its name here without an edit.
constexpr FlagAccessor kFlagAccessors[] = {
#define VOREX_FLAG(element, bit, accessor) {element, accessor},
#include "daemon_flags.inc"
#undef VOREX_FLAG
};

// Compares function pointers, since a policy row holds only the accessor and not the element name.
std::string_view flag_name(vorex::daemon::FlagTest test) {
    for (const FlagAccessor &f : kFlagAccessors)
        if (f.test == test) return f.name;
    return "?";
}

// kAlways gives an empty text, which row_words leaves out.
std::string_view when_words(When w) {
    switch (w) {
        case When::kGroup5:
            return "group 5";
        case When::kOtherGroup:
            return "group not 5";
        case When::kUnmoded:
            return "no mode flag";
        case When::kAlways:
            break;
    }
    return "";
}

std::string joined(const std::vector<std::string> &words, std::string_view sep) {
    std::string out;
    for (const std::string &w : words) out += (out.empty() ? "" : std::string(sep)) + w;
    return out;
}

// "mode-protocol-master, group not 5"
std::string row_words(const PolicyRow &row) {
    // Flag and condition are each optional. A row with neither is worded as the fallback, "no
    // other row decided".
    std::vector<std::string> what;
    if (row.flag) what.emplace_back(flag_name(row.flag));
    if (std::string_view w = when_words(row.when); !w.empty()) what.emplace_back(w);
    if (what.empty()) what.emplace_back("no other row decided");
    return joined(what, ", ");
}

// What a check needs of its key, and whether the state gives it.
struct Need {
    std::string text;
    std::string key;
    int32_t value;  // what the state gives the key
    bool met;
};

// The reading decides both the text and the test. With kLowByte a value of 256 is not zero, yet
// 256 & 0xff is 0, so the need is unmet; with kSet the same value meets it.
Need need_of(const PolicyCheck &c, const chassis_state_t &state) {
    const std::string key(state_key_of(c.query));
    const int32_t v = state_value_of(state, c.query);
    switch (c.reading) {
        case Reading::kSet:
            return {key + "!=0", key, v, v != 0};
        case Reading::kClear:
            return {key + "=0", key, v, v == 0};
        case Reading::kLowByte:
            return {key + "&0xff!=0", key, v, (v & 0xff) != 0};
        case Reading::kAnyByte:
            // Any value will do, so this need can be listed for the deciding row but never as one
            // that was lacking.
            return {key + "&0xff", key, v, true};
        case Reading::kNone:
            break;
    }
    return {{}, {}, 0, true};
}

// The group condition comes first, then the checks in row order. kUnmoded and kAlways add no need,
// as neither depends on the state.
std::vector<Need> needs_of(const PolicyRow &row, const chassis_state_t &state) {
    std::vector<Need> needs;
    const std::string key(state_key_of(nmchassis_get_protocol_group));
    const int32_t group = state_value_of(state, nmchassis_get_protocol_group);
    if (row.when == When::kGroup5) needs.push_back({key + "=5", key, group, group == 5});
    if (row.when == When::kOtherGroup) needs.push_back({key + "!=5", key, group, group != 5});
    // A row may use fewer than two checks; an unused one has the reading kNone and is left out.
    for (const PolicyCheck &c : {row.first, row.second})
        if (c.reading != Reading::kNone) needs.push_back(need_of(c, state));
    return needs;
}

class Reads final : public vorex::daemon::PolicyTrace {
  public:
    std::vector<std::pair<std::string, int32_t>> keys;
    void asked(vorex::daemon::StateQuery query, int32_t answer) override {
        // A key asked again keeps its first place and first answer. The plain search over a vector
        // keeps the order of asking, which a map would lose.
        std::string key(state_key_of(query));
        if (std::ranges::find(keys, key, &std::pair<std::string, int32_t>::first) == keys.end())
            keys.emplace_back(std::move(key), answer);
    }
};

}  // namespace

PolicyReason policy_reason(const dct_t *d, const chassis_state_t &state) {
    PolicyReason r;
    Reads reads;
    // The queries are logged while this call runs, so reads.keys may be moved out only afterwards.
    const vorex::daemon::PolicyAnswer a = vorex::daemon::run_policy(d, &reads);
    const auto rows = vorex::daemon::run_policy_rows();
    r.answer = a.result;
    // The evaluation counts rows from 0 and the reports from 1; rows is still indexed with a.row.
    r.row = a.row + 1;
    r.read = std::move(reads.keys);
    std::vector<std::string> decided;
    // Lists every need of the deciding row, met or not.
    for (const Need &n : needs_of(rows[a.row], state)) decided.push_back(n.text);
    r.decided_by = "row " + std::to_string(r.row) + " (" + row_words(rows[a.row]) + ")" +
                   (decided.empty() ? "" : ": " + joined(decided, ", "));
    if (a.result != 0) return r;
    // The rows of its mode flags, each of which could have let it run.
    for (size_t i = 0; i < rows.size(); ++i) {
        const PolicyRow &row = rows[i];
        // Passes over the row that decided, rows tied to no flag, and rows whose flag this daemon
        // does not have.
        if (i == a.row || !row.flag || !row.flag(d)) continue;
        UnmetRow u{i + 1, row_words(row), {}, {}};
        for (const Need &n : needs_of(row, state)) {
            if (n.met) continue;
            // needs and given grow together, so their entries match by position: "group=5" stands
            // against "group=0".
            u.needs.push_back(n.text);
            u.given.push_back(n.key + "=" + std::to_string(n.value));
        }
        if (!u.needs.empty()) r.unmet.push_back(std::move(u));
    }
    return r;
}

void add_policy_reason(Report &out, const PolicyReason &r) {
    // Needs a block in the report already. Everything written through this reference comes before
    // out.table is called, so it is not used once the report grows.
    Block &run = out.blocks.back();
    run.fields.push_back({"row", Value::integer(int64_t(r.row))});
    run.fields.push_back({"decided_by", Value::str(r.decided_by)});
    run.fields.push_back({"read", Value::words(read_words(r))});
    // For the answer 0 the table is added even when no row is unmet, so its absence means that the
    // daemon may run.
    if (r.answer != 0) return;
    Block &t = out.table("unmet", {"row", "rule", "needs", "given"});
    for (const UnmetRow &u : r.unmet)
        t.rows.push_back({Value::integer(int64_t(u.row)), Value::str(u.label),
                          Value::words(u.needs), Value::words(u.given)});
}

std::vector<std::string> read_words(const PolicyReason &r) {
    std::vector<std::string> words;
    for (const auto &[key, value] : r.read) words.push_back(key + "=" + std::to_string(value));
    return words;
}

}  // namespace dctl
