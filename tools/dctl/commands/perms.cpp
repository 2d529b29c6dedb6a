// dctl perms: the permission table and its masks, and the name/mask conversions.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/nearest_name.h"
#include "tree/record_words.h"
#include "tree/tree_damage.h"
#include "vorex/daemon_control.h"

namespace dctl {

namespace {

struct MaskGlobal {
    std::string_view name;
    const uint64_t *mask;
};

// clang-format off
const MaskGlobal kAggregates[] = {
#define VOREX_REQ_AGGREGATE(global) {#global, &global},
#include "require_aggregates.inc"
#undef VOREX_REQ_AGGREGATE
};
const MaskGlobal kBoundMasks[] = {
#define VOREX_REQ_SINGLE(constant, view) {#view, &view},
#define VOREX_REQ_PAIR(constant, view, control) {#view, &view}, {#control, &control},
#include "require_constants.inc"
#undef VOREX_REQ_SINGLE
#undef VOREX_REQ_PAIR
};
// clang-format on

uint64_t parse_mask(const std::string &text) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                              std::string_view::npos)
        usage_error("'" + text + "' is not a mask (hex with 0x, or decimal)");
    errno = 0;
    uint64_t v = std::strtoull(text.c_str(), nullptr, hex ? 16 : 10);
    if (errno == ERANGE) usage_error("'" + text + "' does not fit 64 bits");
    return v;
}

uint64_t loaded_rows_mask() {
    int32_t n = require_max();
    return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
}

std::vector<std::string> split_blanks(std::string_view text) {
    std::vector<std::string> words;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The library's names for a mask: every row name fits, so nothing is cut.
std::vector<std::string> mask_names(uint64_t mask) {
    size_t room = 1;
    for (int32_t i = 0; i < require_max(); ++i)
        if (const char *n = require_name(i)) room += std::string_view(n).size() + 1;
    std::string buf(room, '\0');
    require_bits_encode(buf.data(), buf.size(), mask);
    return split_blanks(buf.c_str());
}

// " a b" from the library: each unmatched name after one blank, empty ones too.
std::vector<std::string> unmatched_names(const char *text) {
    std::vector<std::string> names;
    if (!text || !*text) return names;
    std::string_view rest = std::string_view(text).substr(1);
    for (;;) {
        size_t blank = rest.find(' ');
        names.emplace_back(rest.substr(0, blank));
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
    return names;
}

void table_report(Report &out) {
    Block &t =
        out.table("permissions", {"row", "bit", "name", "alias", "constant", "flags", "help"});
    for (int32_t i = 0; i < require_max(); ++i) {
        const require_entry_t *e = require_find_number(i);
        if (!e) continue;
        t.rows.push_back({Value::integer(i), Value::hex(uint64_t(1) << i),
                          Value::text_or_null(e->name), Value::text_or_null(e->alias),
                          Value::text_or_null(e->constant), Value::words(row_flag_words(e->flags)),
                          Value::text_or_null(e->help)});
    }
    Block &a = out.fields("aggregates");
    for (const MaskGlobal &g : kAggregates)
        a.fields.push_back({std::string(g.name), Value::hex(*g.mask)});
    a.fields.push_back({"require_all_control_index", Value::integer(require_all_control_index)});
    Block &c = out.fields("constants");
    for (const MaskGlobal &g : kBoundMasks)
        c.fields.push_back({std::string(g.name), Value::hex(*g.mask)});
}

int encode(uint64_t mask, Report &out) {
    Block &b = out.fields("encode");
    b.fields.push_back({"mask", Value::hex(mask)});
    b.fields.push_back({"names", Value::words(mask_names(mask))});
    b.fields.push_back({"unnamed_bits", Value::hex(mask & ~loaded_rows_mask())});
    return kExitOk;
}

int decode(const std::string &text, Report &out) {
    const char *unmatched = nullptr;
    uint64_t mask = 0;
    if (!require_get_permbits(text.c_str(), &unmatched, &mask)) fail("out of memory");
    std::vector<std::string> missing = unmatched_names(unmatched);
    Block &b = out.fields("decode");
    b.fields.push_back({"text", Value::str(text)});
    b.fields.push_back({"mask", Value::hex(mask)});
    b.fields.push_back({"unmatched", Value::words(missing)});
    std::vector<std::string> names, hints;
    for (int32_t i = 0; i < require_max(); ++i)
        if (const require_entry_t *e = require_find_number(i)) {
            if (e->name) names.emplace_back(e->name);
            if (e->alias) names.emplace_back(e->alias);
        }
    const std::vector<std::string_view> views(names.begin(), names.end());
    for (const std::string &m : missing) {
        std::string near = nearest_name(m, views);
        if (!near.empty()) hints.push_back(m + "=" + near);
    }
    if (!hints.empty()) b.fields.push_back({"did_you_mean", Value::words(hints)});
    return missing.empty() ? kExitOk : kExitFound;
}

int test(const std::string &text, uint64_t mask, Report &out) {
    int32_t granted = require_is_set(text.c_str(), mask);
    uint64_t text_mask = 0;
    const char *unmatched = require_set_permbits(text.c_str(), &text_mask);
    Block &b = out.fields("test");
    b.fields.push_back({"text", Value::str(text)});
    b.fields.push_back({"mask", Value::hex(mask)});
    b.fields.push_back({"granted", Value::boolean(granted)});
    if (unmatched) {
        b.fields.push_back({"unmatched", Value::str(unmatched)});
    } else {
        b.fields.push_back({"text_mask", Value::hex(text_mask)});
        b.fields.push_back({"missing", Value::words(mask_names(mask & ~text_mask))});
    }
    return granted ? kExitOk : kExitFound;
}

}  // namespace

int cmd_perms(Context &ctx, Args args, Report &out) {
    std::string_view sub = args.empty() ? "" : std::string_view(args[0]);
    size_t want = sub.empty() ? 0 : sub == "encode" || sub == "decode" ? 2 : sub == "test" ? 3 : 99;
    if (want == 99)
        usage_error("perms: unknown subcommand '" + args[0] + "' (encode, decode, test)");
    if (args.size() != want)
        usage_error("usage: dctl perms [encode MASK | decode TEXT | test TEXT MASK]");
    uint64_t mask = sub == "encode" ? parse_mask(args[1]) : sub == "test" ? parse_mask(args[2]) : 0;
    ctx.damage = tree_damage(ctx, nullptr);
    require_init();
    if (sub == "encode") return encode(mask, out);
    if (sub == "decode") return decode(args[1], out);
    if (sub == "test") return test(args[1], mask, out);
    add_context_block(out, ctx);
    table_report(out);
    return kExitOk;
}

}  // namespace dctl
