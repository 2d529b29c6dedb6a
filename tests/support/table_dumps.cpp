// Canonical dumps of the two tables: every field, bitmap, passthru group,
// row, bound mask and the unsupported list, one text each.
#include "support/table_dumps.h"

#include <cstdint>

#include "vorex/daemon_control.h"

namespace vorex::test {

namespace {

void text(std::string &out, const char *name, const char *t) {
    out += name;
    out += t ? "=\"" + std::string(t) + "\"" : std::string("=null");
    out += ' ';
}

void number(std::string &out, const char *name, long long v) {
    out += name;
    out += '=';
    out += std::to_string(v);
    out += ' ';
}

void bitmap(std::string &out, const char *name, const uint8_t *bm) {
    out += name;
    if (!bm) {
        out += "=null ";
        return;
    }
    out += '=';
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < DCT_PRODUCT_BITMAP_SIZE; ++i) {
        out += hex[bm[i] >> 4];
        out += hex[bm[i] & 15];
    }
    out += ' ';
}

}  // namespace

std::string daemon_table_dump() {
    std::string out;
    number(out, "count", dct_count);
    out += '\n';
    for (int32_t i = 0; i < DCT_TABLE_SIZE; ++i) {
        const dct_t *d = dct_table[i];
        if (!d) continue;
        number(out, "slot", i);
        number(out, "index", d->dc_index);
#define VOREX_TEXT_FIELD(field) text(out, #field, d->field);
#include "record_text_fields.inc"
#undef VOREX_TEXT_FIELD
        number(out, "ext_id", d->dc_ext_id);
        number(out, "pid", d->dc_pid);
        number(out, "tnp_port", d->dc_tnp_port);
        number(out, "flags", d->dc_flags);
        number(out, "restart", d->dc_restart);
        number(out, "system_process", d->dc_system_process);
        number(out, "failover", d->dc_system_process_failover);
        bitmap(out, "products", d->dc_products);
        for (const dip_t *g = d->dc_init_passthru; g; g = g->dip_next) {
            out += "\n  group ";
            bitmap(out, "products", g->dip_products);
            for (const dips_t *line = g->dip_lines; line; line = line->dips_next) text(out, "line", line->dips_str);
        }
        out += '\n';
    }
    number(out, "unsupported", dct_unsupported_count);
    for (int32_t i = 0; i < DCT_TABLE_SIZE; ++i)
        if (dct_unsupported_daemons[i]) text(out, "", dct_unsupported_daemons[i]);
    return out;
}

std::string permission_table_dump() {
    std::string out;
    number(out, "count", require_count);
    out += '\n';
    for (int32_t i = 0; i < REQUIRE_TABLE_SIZE; ++i) {
        const require_entry_t &row = require_table[i];
        if (!row.name && !row.alias && !row.help && !row.constant && !row.flags) continue;
        number(out, "row", i);
        text(out, "name", row.name);
        text(out, "alias", row.alias);
        text(out, "help", row.help);
        text(out, "constant", row.constant);
        number(out, "flags", row.flags);
        out += '\n';
    }
    for (uint64_t mask : {REQ_CONFIG_BIT, REQ_CONFIG_CONTROL_BIT, REQ_CONFIGURE_BIT, REQ_CONTROL_BIT, REQ_EDIT_BIT,
                          REQ_FIELD_BIT, REQ_FLOPPY_BIT, REQ_FLOW_TAP_OP_BIT, REQ_INTERFACE_BIT,
                          REQ_INTERFACE_CONTROL_BIT, REQ_ROLLBACK_BIT, REQ_SECRET_BIT, REQ_SECRET_CONTROL_BIT,
                          REQ_TRACE_BIT, REQ_TRACE_CONTROL_BIT, REQ_VIEW_CONFIG_BIT, REQ_WHEEL_BIT, require_all_view,
                          require_all_control, require_op_config, require_all_view_no_secret, REQ_NONE, REQ_ALL_BIT})
        number(out, "mask", static_cast<long long>(mask));
    number(out, "all_control_index", require_all_control_index);
    return out;
}

}  // namespace vorex::test
