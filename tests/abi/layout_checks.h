/* The public types and constants, checked field by field against the layout
   and values that callers compiled against the headers rely on. Included by a C11 and a C++20 program, so it is written in the
   language both share. */
#ifndef VOREX_TEST_LAYOUT_CHECKS_H
#define VOREX_TEST_LAYOUT_CHECKS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "vorex/daemon_control.h"
#include "vorex/platform/bits.h"
#include "vorex/platform/chassis.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/log.h"
#include "vorex/platform/path.h"
#include "vorex/platform/product.h"
#include "vorex/platform/strutil.h"
#include "vorex/platform/xml.h"

/* Both forms look at types only: nothing here refers to a symbol. */
#ifdef __cplusplus
#include <type_traits>
#define VX_ASSERT(cond, what) static_assert(cond, what)
#define VX_ALIGNOF(type) alignof(type)
#define VX_HAS_TYPE(T, f, type) (std::is_same<decltype(((T *)0)->f), type>::value)
#else
#define VX_ASSERT(cond, what) _Static_assert(cond, what)
#define VX_ALIGNOF(type) _Alignof(type)
#define VX_HAS_TYPE(T, f, type) _Generic(((T *)0)->f, type: 1, default: 0)
#define VX_IS_A(expr, type) _Generic((expr), type : 1, default : 0)
#endif

/* A function with exactly the published prototype. C++ converts no function
   pointer into another of a different type, and decltype would drop the format
   attributes with a warning. */
#ifdef __cplusplus
#define VX_PROTO(fn, ret, params) VX_ASSERT(sizeof(static_cast<ret(*) params>(&fn)) != 0, #fn)
#else
#define VX_PROTO(fn, ret, params) VX_ASSERT(VX_IS_A(&fn, ret(*) params), #fn " is " #ret " " #fn #params)
#endif

#define VX_ROUND_UP(n, a) (((n) + (a)-1) / (a) * (a))
#define VX_END(T, f) (offsetof(T, f) + sizeof(((T *)0)->f))

/* A field of the given type where callers expect it: first, or right after
   the field before it with only alignment padding in between. */
#define VX_FIRST(T, f, type)                                                  \
    VX_ASSERT(offsetof(T, f) == 0, #T " begins with " #f);                    \
    VX_ASSERT(VX_HAS_TYPE(T, f, type), #T "." #f " is " #type)
#define VX_NEXT(T, prev, f, type)                                             \
    VX_ASSERT(offsetof(T, f) == VX_ROUND_UP(VX_END(T, prev), VX_ALIGNOF(type)), \
              #T "." #f " follows " #prev);                                   \
    VX_ASSERT(VX_HAS_TYPE(T, f, type), #T "." #f " is " #type)
#define VX_LAST(T, f) \
    VX_ASSERT(sizeof(T) == VX_ROUND_UP(VX_END(T, f), VX_ALIGNOF(T)), #T " ends with " #f)

/* clang-format off */
VX_FIRST(field_map_t,                     tag,      const char *);
VX_NEXT (field_map_t, tag,                offset,   uint32_t);
VX_NEXT (field_map_t, offset,             mask,     uint32_t);
VX_NEXT (field_map_t, mask,               handler,  field_handler_t);
VX_NEXT (field_map_t, handler,            arg,      uintptr_t);
VX_LAST (field_map_t, arg);

VX_FIRST(elem_frame_t,                    event,    int32_t);
VX_NEXT (elem_frame_t, event,             tag,      char *);
VX_NEXT (elem_frame_t, tag,               attrs,    char *);
VX_NEXT (elem_frame_t, attrs,             text,     char *);
VX_NEXT (elem_frame_t, text,              usr_data, void *);
VX_LAST (elem_frame_t, usr_data);

VX_FIRST(dct_t,                                dc_index,                   int32_t);
VX_NEXT (dct_t, dc_index,                      dc_constant,                char *);
VX_NEXT (dct_t, dc_constant,                   dc_tag,                     char *);
VX_NEXT (dct_t, dc_tag,                        dc_alias,                   char *);
VX_NEXT (dct_t, dc_alias,                      dc_exec_name,               char *);
VX_NEXT (dct_t, dc_exec_name,                  dc_description,             char *);
VX_NEXT (dct_t, dc_description,                dc_pid_name,                char *);
VX_NEXT (dct_t, dc_pid_name,                   dc_ext_id,                  int32_t);
VX_NEXT (dct_t, dc_ext_id,                     dc_binary,                  char *);
VX_NEXT (dct_t, dc_binary,                     dc_config,                  char *);
VX_NEXT (dct_t, dc_config,                     dc_pid,                     int32_t);
VX_NEXT (dct_t, dc_pid,                        dc_package,                 char *);
VX_NEXT (dct_t, dc_package,                    dc_tnp_port,                int32_t);
VX_NEXT (dct_t, dc_tnp_port,                   dc_flags,                   uint32_t);
VX_NEXT (dct_t, dc_flags,                      dc_products,                uint8_t *);
VX_NEXT (dct_t, dc_products,                   dc_restart,                 int32_t);
VX_NEXT (dct_t, dc_restart,                    dc_system_process,          int32_t);
VX_NEXT (dct_t, dc_system_process,             dc_system_process_failover, int32_t);
VX_NEXT (dct_t, dc_system_process_failover,    dc_init_args,               char *);
VX_NEXT (dct_t, dc_init_args,                  dc_dyndb_commit,            char *);
VX_NEXT (dct_t, dc_dyndb_commit,               dc_propagation_commit,      char *);
VX_NEXT (dct_t, dc_propagation_commit,         dc_protocol_mastership,     char *);
VX_NEXT (dct_t, dc_protocol_mastership,        dc_chassis_mastership,      char *);
VX_NEXT (dct_t, dc_chassis_mastership,         dc_gres,                    char *);
VX_NEXT (dct_t, dc_gres,                       dc_init_passthru,           dip_t *);
VX_NEXT (dct_t, dc_init_passthru,              dc_init_passthru_tail,      dip_t **);
VX_NEXT (dct_t, dc_init_passthru_tail,         dc_commit_check,            char *);
VX_LAST (dct_t, dc_commit_check);

VX_FIRST(dip_t,                           dip_next,       dip_t *);
VX_NEXT (dip_t, dip_next,                 dip_lines,      dips_t *);
VX_NEXT (dip_t, dip_lines,                dip_lines_tail, dips_t **);
VX_NEXT (dip_t, dip_lines_tail,           dip_products,   uint8_t *);
VX_LAST (dip_t, dip_products);

VX_FIRST(dips_t,                          dips_next,      dips_t *);
VX_NEXT (dips_t, dips_next,               dips_str,       char *);
VX_LAST (dips_t, dips_str);

VX_FIRST(ext_id_map_t,                    name,     const char *);
VX_NEXT (ext_id_map_t, name,              id,       int32_t);
VX_LAST (ext_id_map_t, id);

VX_FIRST(require_entry_t,                 name,     char *);
VX_NEXT (require_entry_t, name,           alias,    char *);
VX_NEXT (require_entry_t, alias,          help,     char *);
VX_NEXT (require_entry_t, help,           constant, char *);
VX_NEXT (require_entry_t, constant,       flags,    uint32_t);
VX_LAST (require_entry_t, flags);

VX_FIRST(platform_hook_arg_t,             type,     uint32_t);
VX_NEXT (platform_hook_arg_t, type,       name,     const char *);
VX_NEXT (platform_hook_arg_t, name,       value,    uintptr_t);
VX_NEXT (platform_hook_arg_t, value,      zero,     uintptr_t);
VX_LAST (platform_hook_arg_t, zero);

VX_FIRST(product_info_t,                  id,       uint16_t);
VX_NEXT (product_info_t, id,              name,     const char *);
VX_NEXT (product_info_t, name,            desc,     const char *);
VX_LAST (product_info_t, desc);

VX_FIRST(chassis_state_t,                             get_protocol_group,    int32_t);
VX_NEXT (chassis_state_t, get_protocol_group,         is_re_protocol_master, int32_t);
VX_NEXT (chassis_state_t, is_re_protocol_master,      is_re_protocol_backup, int32_t);
VX_NEXT (chassis_state_t, is_re_protocol_backup,      is_re_protocol_blank,  int32_t);
VX_NEXT (chassis_state_t, is_re_protocol_blank,       is_lcc,                int32_t);
VX_NEXT (chassis_state_t, is_lcc,                     is_global_chassis,     int32_t);
VX_NEXT (chassis_state_t, is_global_chassis,          re_is_master,          int32_t);
VX_NEXT (chassis_state_t, re_is_master,               re_is_backup,          int32_t);
VX_NEXT (chassis_state_t, re_is_backup,               is_fpc,                int32_t);
VX_LAST (chassis_state_t, is_fpc);

VX_FIRST(daemon_control_build_t,                  version,  const char *);
VX_NEXT (daemon_control_build_t, version,         revision, const char *);
VX_NEXT (daemon_control_build_t, revision,        date,     const char *);
VX_LAST (daemon_control_build_t, date);

/* The published struct tags are the typedefs' own. */
#define VX_TAG(tag, type) VX_ASSERT(sizeof(struct tag) == sizeof(type), "struct " #tag " is " #type)
VX_TAG(field_map, field_map_t);
VX_TAG(elem_frame, elem_frame_t);
VX_TAG(dct, dct_t);
VX_TAG(dip, dip_t);
VX_TAG(dips, dips_t);
VX_TAG(ext_id_map, ext_id_map_t);
VX_TAG(require_entry, require_entry_t);
VX_TAG(platform_hook_arg, platform_hook_arg_t);
VX_TAG(product_info, product_info_t);
VX_TAG(chassis_state, chassis_state_t);
VX_TAG(daemon_control_build, daemon_control_build_t);

/* The published prototypes. */
VX_PROTO(dct_parse_xml,                 int32_t,              (const char *, const char *, const field_map_t *));
VX_PROTO(dct_find_xml_file,             int32_t,              (char *, size_t, const char *, const char *));
VX_PROTO(dct_set_daemon_control_path,   const char *,         (const char *));
VX_PROTO(parse_field,                   int32_t,              (elem_frame_t *, const field_map_t *));
VX_PROTO(elp_get_usr_data,              void *,               (elem_frame_t *, uint32_t));
VX_PROTO(parse_string,                  int32_t,              (const field_map_t *, elem_frame_t *));
VX_PROTO(parse_gstring,                 int32_t,              (const field_map_t *, elem_frame_t *));
VX_PROTO(parse_int,                     int32_t,              (const field_map_t *, elem_frame_t *));
VX_PROTO(parse_flags,                   int32_t,              (const field_map_t *, elem_frame_t *));
VX_PROTO(parse_str_trim,                char *,               (char *));
VX_PROTO(dct_index,                     int32_t,              (const dct_t *));
VX_PROTO(dct_tag,                       const char *,         (const dct_t *));
VX_PROTO(dct_alias,                     const char *,         (const dct_t *));
VX_PROTO(dct_name,                      const char *,         (const dct_t *));
VX_PROTO(dct_help,                      const char *,         (const dct_t *));
VX_PROTO(dct_commit_check,              const char *,         (const dct_t *));
VX_PROTO(dct_ext_id,                    int32_t,              (const dct_t *));
VX_PROTO(dct_pid,                       int32_t,              (const dct_t *));
VX_PROTO(dct_is_fixed_pid,              int32_t,              (const dct_t *));
VX_PROTO(dct_tnpport,                   int32_t,              (const dct_t *));
VX_PROTO(dct_is_mode_present,           int32_t,              (const dct_t *));
VX_PROTO(dct_product_mask,              const uint8_t *,      (const dct_t *));
VX_PROTO(dct_print,                     int,                  (const dct_t *));
VX_PROTO(ext_dae_id_from_str,           int32_t,              (const char *));
VX_PROTO(ext_pkg_id_from_str,           int32_t,              (const char *));
VX_PROTO(daemon_control_init,           int32_t,              (void));
VX_PROTO(daemon_control_find,           dct_t *,              (const char *));
VX_PROTO(daemon_control_find_number,    dct_t *,              (int32_t));
VX_PROTO(daemon_control_max,            int32_t,              (void));
VX_PROTO(dct_has_product_support,       int32_t,              (const dct_t *));
VX_PROTO(daemon_control_name_to_index,  int32_t,              (const char *));
VX_PROTO(daemon_control_find_ext_number, dct_t *,             (int32_t));
VX_PROTO(dct_name_cmp,                  int32_t,              (const dct_t *, const char *));
VX_PROTO(dct_is_dds,                    int32_t,              (const dct_t *));
VX_PROTO(dct_daemon_unsupported,        int32_t,              (const char *));
VX_PROTO(daemon_control_names,          void,                 (const bitmap_t *, char *, size_t));
VX_PROTO(daemon_control_store_names_to_sbuf, void,            (const bitmap_t *, sbuf_t *));
VX_PROTO(daemon_control_print_names,    void,                 (const bitmap_t *));
VX_PROTO(dct_allow_peer_daemon,         uint8_t,              (const dct_t *));
VX_PROTO(dct_pidfile,                   const char *,         (const dct_t *));
VX_PROTO(dct_mgmt_sock_name,            const char *,         (const dct_t *, int32_t));
VX_PROTO(dct_is_mgmt_sock_name_url,     int32_t,              (const char *));
VX_PROTO(dct_print_init_passthru,       void,                 (const dct_t *, FILE *, const char *));
VX_PROTO(require_init,                  void,                 (void));
VX_PROTO(require_max,                   int32_t,              (void));
VX_PROTO(require_find_number,           const require_entry_t *, (int32_t));
VX_PROTO(require_name,                  const char *,         (int32_t));
VX_PROTO(require_help,                  const char *,         (int32_t));
VX_PROTO(require_name_to_index,         int32_t,              (const char *));
VX_PROTO(require_bits_encode,           char *,               (char *, size_t, uint64_t));
VX_PROTO(require_set_permbits,          const char *,         (const char *, uint64_t *));
VX_PROTO(require_get_permbits,          int32_t,              (const char *, const char **, uint64_t *));
VX_PROTO(require_is_set,                int32_t,              (const char *, uint64_t));

VX_PROTO(product_model_or_base_model,   uint32_t,             (void));
VX_PROTO(product_info_by_name_or_desc,  const product_info_t *, (const char *));
VX_PROTO(product_info_set_model,        void,                 (uint32_t));
VX_PROTO(product_info_set_table,        void,                 (const product_info_t *, size_t));
VX_PROTO(path_kestova_prefix,           const char *,         (void));
VX_PROTO(path_set_kestova_prefix,       void,                 (const char *));
VX_PROTO(platform_hooks_init,           int32_t,              (const char *));
VX_PROTO(platform_hook_call,            int32_t,              (const char *, platform_hook_arg_t *, int32_t *));
VX_PROTO(platform_hook_vcall,           int32_t,              (const char *, int32_t, ...));
VX_PROTO(platform_hook_register,        int32_t,              (const char *, platform_hook_fn));
VX_PROTO(platform_hook_clear,           void,                 (void));
VX_PROTO(nmchassis_get_protocol_group,  int32_t,              (void));
VX_PROTO(nmchassis_is_re_protocol_master, int32_t,            (void));
VX_PROTO(nmchassis_is_re_protocol_backup, int32_t,            (void));
VX_PROTO(nmchassis_is_re_protocol_blank, int32_t,             (void));
VX_PROTO(nmchassis_is_lcc,              int32_t,              (void));
VX_PROTO(mcontrol_is_global_chassis,    int32_t,              (void));
VX_PROTO(mcontrol_re_is_master,         int32_t,              (void));
VX_PROTO(mcontrol_re_is_backup,         int32_t,              (void));
VX_PROTO(mcontrol_is_fpc,               int32_t,              (void));
VX_PROTO(chassis_state_set,             void,                 (const chassis_state_t *));
VX_PROTO(bitmap_is_set,                 int,                  (const bitmap_t *, int32_t));
VX_PROTO(bitmap_alloc,                  bitmap_t *,           (uint32_t));
VX_PROTO(bitmap_set,                    void,                 (bitmap_t *, int32_t));
VX_PROTO(bitmap_clear,                  void,                 (bitmap_t *, int32_t));
VX_PROTO(bitmap_free,                   void,                 (bitmap_t *));
VX_PROTO(sbuf_init_buf,                 int,                  (sbuf_t **, char *, size_t));
VX_PROTO(sbuf_append,                   int,                  (sbuf_t *, const char *, ...));
VX_PROTO(sbuf_str,                      const char *,         (sbuf_t *));
VX_PROTO(sbuf_cleanup,                  void,                 (sbuf_t **));
VX_PROTO(logging,                       void,                 (int32_t, const char *, ...));
VX_PROTO(snprintf_safe,                 int,                  (char *, size_t, const char *, ...));

/* Sizes, codes and flag values that callers compile in. */
VX_ASSERT(DCT_TABLE_SIZE == 256 && DCT_MAX_DAEMONS == 255, "daemon table size");
VX_ASSERT(DCT_PRODUCT_BITMAP_SIZE == 34, "product bitmap of 272 bits");
VX_ASSERT(REQUIRE_TABLE_SIZE == 65 && REQUIRE_MAX == 64, "requirement table size");
VX_ASSERT(ELP_MASK_OPEN == 0x08 && ELP_MASK_CLOSE == 0x20, "event masks");
VX_ASSERT(XML_EV_OPEN == 3 && XML_EV_TEXT == 4 && XML_EV_CLOSE == 5 && XML_EV_EMPTY == 8, "events");
VX_ASSERT(PH_ARG_INT == 6 && PH_ARG_PTR == 11 && PH_ARG_STR == 13 && PH_ARG_PATH == 14, "hook types");
VX_ASSERT(REQ_FLAG_VIEW == 0x1 && REQ_FLAG_CONFIGURE == 0x2 && REQ_FLAG_UI_HIDDEN == 0x4, "row flags");
VX_ASSERT(DCT_F_OPTIONAL == 0x1 && DCT_F_NOPIDFILE == 0x40000000, "first and last flag");
VX_ASSERT(DCT_F_ROLE_DRE == 0x10000000 && DCT_F_ROLE_ROUTE_REFLECTOR == 0x00800000, "role flags");
VX_ASSERT(DCT_F_MODE_MASK == 0x0007FC00 && DCT_F_ROLE_MASK == 0x3FE00000, "flag masks");
VX_ASSERT((DCT_F_MODE_MASK & DCT_F_ROLE_MASK) == 0, "modes and roles do not overlap");
VX_ASSERT((DCT_F_MODE_PROTOCOL_MASTER | DCT_F_MODE_PROTOCOL_BACKUP | DCT_F_MODE_LINECARD_MASTER |
           DCT_F_MODE_LINECARD_BACKUP | DCT_F_MODE_CHASSIS_MASTER | DCT_F_MODE_CHASSIS_BACKUP |
           DCT_F_MODE_ALL_MASTER | DCT_F_MODE_ALL_BACKUP | DCT_F_MODE_CHASSIS_FPC) == DCT_F_MODE_MASK,
          "the nine mode flags make the mode mask");
/* clang-format on */

/* A few of the types in use, through the platform library; 0 when all is well. */
static int use_platform_types(void) {
    int failures = 0;
    char buf[8];
    platform_hook_arg_t list[2];
    chassis_state_t st;
    bitmap_t *bm;
    sbuf_t *sb = NULL;
    union {
        char bytes[256];
        long double align; /* 16 bytes, as the printing caller gives */
    } storage;

    failures += snprintf_safe(buf, sizeof buf, "%s", "abcdefghij") != 7;
    failures += strcmp(buf, "abcdefg") != 0;

    memset(list, 0, sizeof list);
    list[0].type = PH_ARG_STR;
    list[0].name = "daemon_name";
    list[0].value = (uintptr_t) "cmdd";
    failures += platform_hook_call("no such hook", list, NULL) == 0;

    memset(&st, 0, sizeof st);
    st.re_is_master = 1;
    chassis_state_set(&st);
    failures += mcontrol_re_is_master() != 1 || mcontrol_re_is_backup() != 0;
    chassis_state_set(NULL);

    bm = bitmap_alloc(DCT_TABLE_SIZE);
    failures += bm == NULL;
    if (bm) {
        bitmap_set(bm, 255);
        failures += !bitmap_is_set(bm, 255) || bitmap_is_set(bm, 256);
        bitmap_free(bm);
    }

    failures += sbuf_init_buf(&sb, storage.bytes, sizeof storage.bytes) != 0;
    failures += sbuf_append(sb, "%s ", "DAE_B") != 6;
    failures += strcmp(sbuf_str(sb), "DAE_B ") != 0;
    sbuf_cleanup(&sb);
    failures += sb != NULL;

    failures += strcmp(path_kestova_prefix(), "/") != 0;
    return failures;
}

#endif
