// The daemon table loaded from fuzzed bytes: every record through every
// accessor, query and name list, with the table's invariants checked.
//
// Each input must load a table of its own, but the table loads once per process
// and is never released by the library. Forking per input would cost most of
// the speed, so the target releases the records of an input itself, through the
// public structures (texts, product bitmap, init passthru groups and lines, the
// record), empties dct_table, the unsupported-daemon list and dct_count, and so
// leaves the library in its start state: dct_count 0 makes the next query load
// anew. Nothing else survives a load (the per-file defaults and the entries
// left open are released after each file), so inputs do not accumulate, and
// LeakSanitizer still sees whatever a load loses.
//
// The running product, the chassis state and the hook answers follow from a
// hash of the input, so one input always meets the same platform: model numbers
// of the lab platforms, the last product and one past the product bitmap;
// provider hooks that answer for binaries under an "ext" path; a daemon-URL
// hook that answers for tags that begin with "u".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_tree.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/chassis.h"
#include "vorex/platform/log.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/product.h"

namespace {

using vorex::fuzz::null_stream;

// clang-format off
#define TEXT_ACCESSORS(X) \
    X(dct_tag) X(dct_alias) X(dct_exec_name) X(dct_name) X(dct_help) X(dct_pid_name) X(dct_binary) \
    X(dct_config) X(dct_package) X(dct_init_args) X(dct_dyndb_commit) X(dct_propagation_commit)   \
    X(dct_protocol_mastership) X(dct_chassis_mastership) X(dct_gres) X(dct_commit_check)
#define NUMBER_ACCESSORS(X) \
    X(dct_index) X(dct_ext_id) X(dct_pid) X(dct_is_fixed_pid) X(dct_tnpport) X(dct_has_product_support) \
    X(dct_is_optional) X(dct_is_checkconf) X(dct_is_noversion) X(dct_is_noxml) X(dct_is_foreign)      \
    X(dct_is_run_if_configured) X(dct_is_nohup) X(dct_is_dyndb_commit_ack)                            \
    X(dct_is_propagation_commit_ack) X(dct_is_mode_protocol_master) X(dct_is_mode_protocol_backup)     \
    X(dct_is_mode_linecard_master) X(dct_is_mode_linecard_backup) X(dct_is_mode_chassis_master)       \
    X(dct_is_mode_chassis_backup) X(dct_is_mode_all_master) X(dct_is_mode_all_backup)                 \
    X(dct_is_mode_chassis_fpc) X(dct_is_hide_init) X(dct_is_no_boot_optimization)                     \
    X(dct_is_role_dcf_root) X(dct_is_role_vdcf_root) X(dct_is_role_rr) X(dct_is_role_l3_root)         \
    X(dct_is_role_l2_root) X(dct_is_role_nw_ine_re) X(dct_is_role_svr_ine_re) X(dct_is_role_dbg_re)   \
    X(dct_is_role_fabric_chassis) X(dct_is_nopidfile) X(dct_is_mode_present) X(dct_is_role_present)
// clang-format on

const char *or_empty(const char *s) { return s ? s : ""; }

struct BitmapFree {
    void operator()(bitmap_t *bm) const { bitmap_free(bm); }
};

// The list discipline: the tail link points at the last next link, or at the head.
template <class Node, class Next>
void check_list(Node *const *head, Node *const *const *tail, Next next) {
    Node *const *link = head;
    while (*link) link = next(*link);
    VOREX_FUZZ_CHECK(*tail == link);
}

void query_record(dct_t *d, int32_t slot) {
    FILE *out = null_stream();
#define PRINT_TEXT(accessor) std::fprintf(out, "%s=%s\n", #accessor, or_empty(accessor(d)));
    TEXT_ACCESSORS(PRINT_TEXT)
#undef PRINT_TEXT
#define PRINT_NUMBER(accessor) std::fprintf(out, "%s=%d\n", #accessor, int(accessor(d)));
    NUMBER_ACCESSORS(PRINT_NUMBER)
#undef PRINT_NUMBER
    const uint8_t *products = dct_product_mask(d);
    VOREX_FUZZ_CHECK(products != nullptr);
    for (int i = 0; i < DCT_PRODUCT_BITMAP_SIZE; ++i) std::fprintf(out, "%02x", products[i]);
    std::fprintf(out, " %d %d %d\n", d->dc_restart, d->dc_system_process, d->dc_system_process_failover);

    // What admission guarantees of every record it keeps.
    VOREX_FUZZ_CHECK(d->dc_index == slot && dct_index(d) == slot);
    VOREX_FUZZ_CHECK(d->dc_tag && d->dc_alias && d->dc_description && d->dc_binary && d->dc_init_args);
    VOREX_FUZZ_CHECK(dct_has_product_support(d) != 0);
    VOREX_FUZZ_CHECK((d->dc_flags & 0x80000008u) == 0);  // no element sets these bits
    for (int32_t v : {d->dc_restart, d->dc_system_process, d->dc_system_process_failover})
        VOREX_FUZZ_CHECK(v == 0 || v == 1 || v == 2);
    VOREX_FUZZ_CHECK(dct_name(d) == dct_help(d));

    // Groups left after pruning hold for the running product.
    check_list(&d->dc_init_passthru, &d->dc_init_passthru_tail, [](dip_t *g) { return &g->dip_next; });
    const uint32_t model = product_model_or_base_model();
    for (const dip_t *g = d->dc_init_passthru; g; g = g->dip_next) {
        check_list(&g->dip_lines, &g->dip_lines_tail, [](dips_t *l) { return &l->dips_next; });
        if (g->dip_products && model < 8 * DCT_PRODUCT_BITMAP_SIZE)
            VOREX_FUZZ_CHECK(g->dip_products[model / 8] & (1u << (model % 8)));
    }
    dct_print_init_passthru(d, out, "  ");
    dct_print_init_passthru(d, out, nullptr);
    dct_print(d);

    // The lookups find this record or an earlier one that answers to the same name.
    const dct_t *by_tag = daemon_control_find(d->dc_tag);
    VOREX_FUZZ_CHECK(by_tag && dct_index(by_tag) <= slot && dct_name_cmp(by_tag, d->dc_tag) == 1);
    const dct_t *by_alias = daemon_control_find(d->dc_alias);
    VOREX_FUZZ_CHECK(by_alias && dct_index(by_alias) <= slot);
    VOREX_FUZZ_CHECK(daemon_control_name_to_index(d->dc_tag) <= slot);
    VOREX_FUZZ_CHECK(daemon_control_find_number(slot) == d);
    const dct_t *by_ext = daemon_control_find_ext_number(d->dc_ext_id);
    VOREX_FUZZ_CHECK(by_ext && dct_index(by_ext) <= slot);
    VOREX_FUZZ_CHECK(dct_name_cmp(d, d->dc_tag) == 1 && dct_name_cmp(d, d->dc_alias) == 1);
    VOREX_FUZZ_CHECK(dct_name_cmp(d, nullptr) == 0 && dct_name_cmp(nullptr, d->dc_tag) == 0);
    VOREX_FUZZ_CHECK(dct_is_dds(d) == (std::strcmp(d->dc_tag, "cmdd") == 0 ? 1 : 0));
    std::fprintf(out, "%d %d\n", dct_daemon_unsupported(d->dc_tag), int(dct_allow_peer_daemon(d)));

    const char *pidfile = dct_pidfile(d);
    std::fprintf(out, "%s\n", or_empty(pidfile));
    for (int32_t selector : {0, 1}) {
        const char *sock = dct_mgmt_sock_name(d, selector);
        std::fprintf(out, "%s %d\n", or_empty(sock), sock ? dct_is_mgmt_sock_name_url(sock) : -1);
    }
}

void query_table() {
    const int32_t count = daemon_control_max();
    VOREX_FUZZ_CHECK(count >= 0 && count <= DCT_MAX_DAEMONS);
    for (int32_t i = count; i < DCT_TABLE_SIZE; ++i) VOREX_FUZZ_CHECK(dct_table[i] == nullptr);
    for (int32_t i = 0; i < count; ++i) {
        VOREX_FUZZ_CHECK(dct_table[i] != nullptr);
        query_record(dct_table[i], i);
    }
    VOREX_FUZZ_CHECK(daemon_control_find_number(-1) == nullptr);
    VOREX_FUZZ_CHECK(daemon_control_find_number(count) == nullptr);
    VOREX_FUZZ_CHECK(dct_index(nullptr) == 0);

    VOREX_FUZZ_CHECK(dct_unsupported_count >= 0 && dct_unsupported_count <= DCT_TABLE_SIZE);
    for (int32_t i = 0; i < dct_unsupported_count; ++i) {
        VOREX_FUZZ_CHECK(dct_unsupported_daemons[i] != nullptr);
        VOREX_FUZZ_CHECK(dct_daemon_unsupported(dct_unsupported_daemons[i]) == 1);
    }

    std::unique_ptr<bitmap_t, BitmapFree> all(bitmap_alloc(DCT_TABLE_SIZE));
    std::unique_ptr<bitmap_t, BitmapFree> odd(bitmap_alloc(DCT_TABLE_SIZE));
    if (!all || !odd) std::abort();
    for (int32_t i = 0; i < DCT_TABLE_SIZE; ++i) {
        bitmap_set(all.get(), i);
        if (i % 2) bitmap_set(odd.get(), i);
    }
    for (size_t size : {size_t(1), size_t(7), size_t(64), size_t(1) << 16}) {
        std::unique_ptr<char[]> buf(new char[size]);
        daemon_control_names(all.get(), buf.get(), size);
        VOREX_FUZZ_CHECK(std::strlen(buf.get()) < size);
    }
    for (const bitmap_t *sel : {static_cast<const bitmap_t *>(all.get()), static_cast<const bitmap_t *>(odd.get())}) {
        char storage[256];
        sbuf_t *sb = nullptr;
        sbuf_init_buf(&sb, storage, sizeof storage);
        daemon_control_store_names_to_sbuf(sel, sb);
        std::fprintf(null_stream(), "%s\n", or_empty(sbuf_str(sb)));
        sbuf_cleanup(&sb);
        daemon_control_print_names(sel);
    }
    std::fflush(stdout);
}

// Back to the start state, through the public structures only.
void release_table() {
    for (int32_t i = 0; i < DCT_TABLE_SIZE; ++i) {
        dct_t *d = dct_table[i];
        if (!d) continue;
#define VOREX_TEXT_FIELD(field) std::free(d->field);
#include "record_text_fields.inc"
#undef VOREX_TEXT_FIELD
        std::free(d->dc_products);
        while (dip_t *g = d->dc_init_passthru) {
            d->dc_init_passthru = g->dip_next;
            while (dips_t *line = g->dip_lines) {
                g->dip_lines = line->dips_next;
                std::free(line->dips_str);
                std::free(line);
            }
            std::free(g->dip_products);
            std::free(g);
        }
        std::free(d);
        dct_table[i] = nullptr;
    }
    dct_count = 0;
    for (char *&tag : dct_unsupported_daemons) {
        std::free(tag);
        tag = nullptr;
    }
    dct_unsupported_count = 0;
}

vorex::fuzz::DefinitionTree *g_tree = nullptr;

constexpr uint32_t kModels[] = {10, 0, 1, 179, 266, 300};

uint32_t input_hash(const uint8_t *data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

void set_platform(uint32_t h) {
    product_info_set_model(kModels[h % std::size(kModels)]);
    h /= std::size(kModels);
    chassis_state_t st{};
    st.get_protocol_group = int32_t(h % 3);
    int32_t *flags[] = {&st.is_re_protocol_master, &st.is_re_protocol_backup, &st.is_re_protocol_blank, &st.is_lcc,
                        &st.is_global_chassis,     &st.re_is_master,          &st.re_is_backup,          &st.is_fpc};
    h /= 3;
    for (int32_t *f : flags) {
        *f = int32_t(h & 1);
        h >>= 1;
    }
    chassis_state_set(&st);
}

uintptr_t argument(const platform_hook_arg_t *args, const char *name) {
    for (const platform_hook_arg_t *a = args; a && a->type != 0; ++a)
        if (a->name && std::strcmp(a->name, name) == 0) return a->value;
    return 0;
}

bool external_binary(const platform_hook_arg_t *args) {
    const auto *binary = reinterpret_cast<const char *>(argument(args, "dc_binary"));
    return binary && std::strstr(binary, "ext");
}

int32_t provider_prefix(const platform_hook_arg_t *args, int32_t *) {
    auto **prefix = reinterpret_cast<char **>(argument(args, "prov_prefix"));
    if (!prefix || !external_binary(args)) return 1;
    *prefix = strdup("/opt/ext/provider");  // the caller releases it
    return 0;
}

int32_t provider_is_external(const platform_hook_arg_t *args, int32_t *) { return external_binary(args) ? 0 : 1; }

int32_t daemon_url(const platform_hook_arg_t *args, int32_t *reply) {
    const auto *d = reinterpret_cast<const dct_t *>(argument(args, "dcp"));
    auto *url = reinterpret_cast<char *>(argument(args, "url"));
    const auto size = static_cast<size_t>(argument(args, "url_size"));
    if (!d || !d->dc_tag || d->dc_tag[0] != 'u' || !url || size == 0) return 1;
    std::snprintf(url, size, "tcp://%s.local:%d", d->dc_tag, 7000 + d->dc_index);
    if (reply) *reply = 1;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_tree = new vorex::fuzz::DefinitionTree();
    platform_hook_register("ui_hook_provider_info_get_prefix_by_path", provider_prefix);
    platform_hook_register("ui_hook_provider_info_is_external_by_path", provider_is_external);
    platform_hook_register("get_daemon_url", daemon_url);
    // Insist messages of stray init-passthru elements would flood libFuzzer's log.
    logging_set_sink([](int32_t, const char *) {});
    // dct_print and the name printer write to standard output; libFuzzer reports on stderr.
    if (std::FILE *devnull = std::freopen("/dev/null", "w", stdout); !devnull) std::abort();
    std::atexit([] { delete g_tree; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    g_tree->write(data, size);
    set_platform(input_hash(data, size));
    query_table();
    // A second query of a loaded table reads nothing; of an empty one, loads again.
    const int32_t count = dct_count;
    VOREX_FUZZ_CHECK(daemon_control_init() == 1 && dct_count == count);
    release_table();
    return 0;
}
