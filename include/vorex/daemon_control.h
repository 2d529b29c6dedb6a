/* Daemon control: the daemon table and the permission requirement table, read
   from the daemon definition files ("*.dml") of the definition directories.

   Tables load lazily inside the first call that needs them and live until the
   process ends; loads and reads of definition files take one lock, queries of
   a loaded table none (see the notes on each family).
   Texts returned from the library belong to it: record and row texts live as
   long as the process, result buffers until the next call of the same function. */
#ifndef VOREX_DAEMON_CONTROL_H
#define VOREX_DAEMON_CONTROL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "vorex/platform/bits.h"
#include "vorex/platform/strutil.h"

#ifndef VOREX_API
#define VOREX_API __attribute__((visibility("default")))
#endif

/* No exported function of the library throws; C++ callers see it in the type. */
#ifdef __cplusplus
#define VOREX_NOEXCEPT noexcept
#else
#define VOREX_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Definition-file reader ------------------------------------------------ */

/* Event codes recorded in a frame, and the masks that select them in a row. */
#define ELP_EVENT_OPEN     3
#define ELP_EVENT_TEXT     4
#define ELP_EVENT_CLOSE    5
#define ELP_EVENT_EMPTY    8
#define ELP_EVENT_SENTINEL 13
#define ELP_MASK_OPEN  0x08u   /* the element opens */
#define ELP_MASK_TEXT  0x10u
#define ELP_MASK_CLOSE 0x20u   /* the element closes, its text complete (also <e/>) */
#define ELP_MASK_EMPTY 0x100u
#define ELP_FRAME_COUNT 20     /* sentinel, root, 17 elements, sentinel */

typedef struct field_map field_map_t;
typedef struct elem_frame elem_frame_t;

/* Returns 1 to stop the read, anything else to go on. */
typedef int32_t (*field_handler_t)(const field_map_t *row, elem_frame_t *frame);

/* One row of a field map; a map ends with a row whose tag is null. */
struct field_map {
    const char *tag;          /* element name, compared exactly */
    uint32_t offset;          /* byte offset of the target field in the user record */
    uint32_t mask;            /* ELP_MASK_* of the events the row applies to */
    field_handler_t handler;
    uintptr_t arg;            /* the handler's: flag bits, address of a global text... */
};

/* One open element. The frame owns tag, attrs and text (released when the
   element ends); a handler copies what it keeps. */
struct elem_frame {
    int32_t event;            /* last event code recorded here; 13 in a sentinel */
    char *tag;
    char *attrs;              /* raw attribute text, or null */
    char *text;               /* last text event at this level, or null */
    void *usr_data;           /* the record that this element's rows fill, not owned */
};

/* The definition directories below the install root, walked to the first null:
   "/usr/lib/dd", "/opt/lib/dd/", the override directory (the list's own copy,
   null until dct_set_daemon_control_path), null. */
extern VOREX_API const char *parse_xml_lib_path[4];

/* Reads one file against a field map from the first opening tag of root_tag to
   its closing tag. 1 when the root element was read to its end or a handler
   stopped the read; 0 when the file cannot be opened, holds no root element,
   ends or is malformed inside it, nests deeper than 17 levels below the root, a
   closing tag does not match ("Mismatched close tag %s" to the system log), or
   memory ran out for the file, a text or a value that a handler keeps (the read
   ends there). Reads run one at a time, loads included. */
VOREX_API int32_t dct_parse_xml(const char *path, const char *root_tag, const field_map_t *map) VOREX_NOEXCEPT;

/* Writes "<prefix><dir>/<file>" into buf (cut to size; a prefix of "/" counts as
   empty); 1 when that path exists, else 0. */
VOREX_API int32_t dct_find_xml_file(char *buf, size_t size, const char *dir, const char *file) VOREX_NOEXCEPT;

/* Sets the override directory (entry 2 of parse_xml_lib_path) to a copy of dir and
   returns the copy; null, and no override, without memory. Affects later loads only. */
VOREX_API const char *dct_set_daemon_control_path(const char *dir) VOREX_NOEXCEPT;

/* Calls the handler of the first row whose mask holds the frame's event and whose
   tag is the frame's; 0 when the frame has no tag or no row matches. */
VOREX_API int32_t parse_field(elem_frame_t *frame, const field_map_t *map) VOREX_NOEXCEPT;

/* offset bytes into the nearest user data at or below frame; null when none. */
VOREX_API void *elp_get_usr_data(elem_frame_t *frame, uint32_t offset) VOREX_NOEXCEPT;

/* Value parsers for closing rows; each returns 0. The string parsers own their
   target fields: they release the text held there before they store a trimmed
   copy of the element's text (an element without text changes nothing). */
VOREX_API int32_t parse_string(const field_map_t *row, elem_frame_t *frame) VOREX_NOEXCEPT;  /* char * at offset */
VOREX_API int32_t parse_gstring(const field_map_t *row, elem_frame_t *frame) VOREX_NOEXCEPT; /* char * at row->arg */
VOREX_API int32_t parse_int(const field_map_t *row, elem_frame_t *frame) VOREX_NOEXCEPT;     /* int32_t, as atoi */
VOREX_API int32_t parse_flags(const field_map_t *row, elem_frame_t *frame) VOREX_NOEXCEPT;   /* uint32_t |= row->arg */

/* Cuts white space at both ends in place; returns a pointer into text (null for null). */
VOREX_API char *parse_str_trim(char *text) VOREX_NOEXCEPT;

/* ---- Daemon record ------------------------------------------------------------- */

#define DCT_TABLE_SIZE 256
#define DCT_MAX_DAEMONS 255
#define DCT_PRODUCT_BITMAP_SIZE 34   /* bytes: product id n is bit n % 8 of byte n / 8 */

#define DCT_F_OPTIONAL                0x00000001u
#define DCT_F_CHECKCONF               0x00000002u
#define DCT_F_NOVERSION               0x00000004u
#define DCT_F_NOXML                   0x00000010u
#define DCT_F_FOREIGN                 0x00000020u
#define DCT_F_RUN_IF_CONFIGURED       0x00000040u
#define DCT_F_NOHUP                   0x00000080u
#define DCT_F_DYNDB_COMMIT_ACK        0x00000100u
#define DCT_F_PROPAGATION_COMMIT_ACK  0x00000200u
#define DCT_F_MODE_PROTOCOL_MASTER    0x00000400u
#define DCT_F_MODE_PROTOCOL_BACKUP    0x00000800u
#define DCT_F_MODE_LINECARD_MASTER    0x00001000u
#define DCT_F_MODE_LINECARD_BACKUP    0x00002000u
#define DCT_F_MODE_CHASSIS_MASTER     0x00004000u
#define DCT_F_MODE_CHASSIS_BACKUP     0x00008000u
#define DCT_F_MODE_ALL_MASTER         0x00010000u
#define DCT_F_MODE_ALL_BACKUP         0x00020000u
#define DCT_F_MODE_CHASSIS_FPC        0x00040000u
#define DCT_F_HIDE_INIT               0x00080000u
#define DCT_F_NO_BOOT_OPTIMIZATION    0x00100000u
#define DCT_F_ROLE_DCF_ROOT           0x00200000u
#define DCT_F_ROLE_VDCF_ROOT          0x00400000u
#define DCT_F_ROLE_ROUTE_REFLECTOR    0x00800000u
#define DCT_F_ROLE_L3_ROOT            0x01000000u
#define DCT_F_ROLE_L2_ROOT            0x02000000u
#define DCT_F_ROLE_NW_INE_RE          0x04000000u
#define DCT_F_ROLE_SVR_INE_RE         0x08000000u
#define DCT_F_ROLE_DRE                0x10000000u
#define DCT_F_ROLE_FABRIC_CHASSIS     0x20000000u
#define DCT_F_NOPIDFILE               0x40000000u
#define DCT_F_MODE_MASK               0x0007FC00u
#define DCT_F_ROLE_MASK               0x3FE00000u

typedef struct dips dips_t;
typedef struct dip dip_t;

/* One init passthru line; owns its text (null only when no memory was left). */
struct dips {
    dips_t *dips_next;
    char *dips_str;
};

/* One init passthru group; owns its lines and its product bitmap (null: every product). */
struct dip {
    dip_t *dip_next;
    dips_t *dip_lines;
    dips_t **dip_lines_tail;
    uint8_t *dip_products;
};

/* One daemon. Texts are owned by the record; null when the definition left them
   out and admission derived none. Records live until the process ends. */
typedef struct dct {
    int32_t dc_index;                  /* slot in dct_table */
    char *dc_constant;                 /* reserved daemon constant, e.g. "DAE_NONE" */
    char *dc_tag;                      /* "name" */
    char *dc_alias;                    /* "ui-name" */
    char *dc_exec_name;
    char *dc_description;
    char *dc_pid_name;
    int32_t dc_ext_id;
    char *dc_binary;
    char *dc_config;
    int32_t dc_pid;                    /* fixed pid, 0 for none */
    char *dc_package;
    int32_t dc_tnp_port;
    uint32_t dc_flags;                 /* DCT_F_* */
    uint8_t *dc_products;              /* DCT_PRODUCT_BITMAP_SIZE bytes */
    int32_t dc_restart;                /* 1, 0 "hidden", 2 "exclude" */
    int32_t dc_system_process;
    int32_t dc_system_process_failover;
    char *dc_init_args;
    char *dc_dyndb_commit;
    char *dc_propagation_commit;
    char *dc_protocol_mastership;
    char *dc_chassis_mastership;
    char *dc_gres;
    dip_t *dc_init_passthru;
    dip_t **dc_init_passthru_tail;
    char *dc_commit_check;
} dct_t;

/* Accessors: a record is required (dct_index alone accepts null and gives 0). */
VOREX_API int32_t dct_index(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_tag(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_alias(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_exec_name(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_name(const dct_t *d) VOREX_NOEXCEPT;   /* the description */
VOREX_API const char *dct_help(const dct_t *d) VOREX_NOEXCEPT;   /* the description as well */
VOREX_API const char *dct_pid_name(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_ext_id(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_binary(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_config(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_pid(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_fixed_pid(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_package(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_tnpport(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const uint8_t *dct_product_mask(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_init_args(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_dyndb_commit(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_propagation_commit(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_protocol_mastership(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_chassis_mastership(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_gres(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_commit_check(const dct_t *d) VOREX_NOEXCEPT;

/* Flag accessors: 1 when the bit is set, else 0. */
VOREX_API int32_t dct_is_optional(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_checkconf(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_noversion(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_noxml(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_foreign(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_run_if_configured(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_nohup(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_dyndb_commit_ack(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_propagation_commit_ack(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_protocol_master(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_protocol_backup(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_linecard_master(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_linecard_backup(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_chassis_master(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_chassis_backup(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_all_master(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_all_backup(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_chassis_fpc(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_hide_init(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_no_boot_optimization(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_dcf_root(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_vdcf_root(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_rr(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_l3_root(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_l2_root(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_nw_ine_re(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_svr_ine_re(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_dbg_re(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_role_fabric_chassis(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_nopidfile(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mode_present(const dct_t *d) VOREX_NOEXCEPT;  /* any DCT_F_MODE_MASK bit */
VOREX_API int32_t dct_is_role_present(const dct_t *d) VOREX_NOEXCEPT;  /* any DCT_F_ROLE_MASK bit */

/* Writes the record to standard output ("Null dct\n" for null); result: what
   the last printf returned. */
VOREX_API int dct_print(const dct_t *d) VOREX_NOEXCEPT;

/* External identifier maps {name, number}, each ended by a row whose name is null. */
typedef struct ext_id_map {
    const char *name;
    int32_t id;
} ext_id_map_t;

extern VOREX_API const ext_id_map_t vorex_ext_id_map[];      /* "EXT_DAE_..." */
extern VOREX_API const ext_id_map_t vorex_ext_pkg_id_map[];  /* "EXT_PKG_..." */

/* Number of the row named exactly name ("EXT_DAE_" included); 0 when none. */
VOREX_API int32_t ext_dae_id_from_str(const char *name) VOREX_NOEXCEPT;
/* Number of the row "EXT_PKG_" + package (upper case, "_" for "-"); 0 when none. */
VOREX_API int32_t ext_pkg_id_from_str(const char *package) VOREX_NOEXCEPT;

/* ---- Daemon table ------------------------------------------------------------------ */

/* Records in slots 0 .. dct_count - 1, each record's dc_index equal to its slot. */
extern VOREX_API dct_t *dct_table[DCT_TABLE_SIZE];
extern VOREX_API int32_t dct_count;
/* Tags of the entries refused because the running product is not among their products. */
extern VOREX_API char *dct_unsupported_daemons[DCT_TABLE_SIZE];
extern VOREX_API int32_t dct_unsupported_count;
/* Per-file defaults, set while one file is read; null otherwise. */
extern VOREX_API char *dct_default_package;
extern VOREX_API char *dct_default_binary_path;
extern VOREX_API const field_map_t daemon_field_map[];

/* Loads the table unless dct_count is not 0; returns 1. Every table-wide query
   calls it first. A load that admits nothing is tried again by the next query,
   and so is one that ran out of memory: that load keeps nothing ("daemon table
   not loaded: out of memory" to the system log). Safe from several threads:
   one load runs and the others wait for its whole table. */
VOREX_API int32_t daemon_control_init(void) VOREX_NOEXCEPT;
VOREX_API dct_t *daemon_control_find(const char *name) VOREX_NOEXCEPT;   /* first tag or alias match */
VOREX_API dct_t *daemon_control_find_number(int32_t n) VOREX_NOEXCEPT;   /* null outside 0 .. count-1 */
VOREX_API int32_t daemon_control_max(void) VOREX_NOEXCEPT;               /* dct_count */
/* Nonzero (the bit's own value) when the running product's bit is set in the
   record's product bitmap. */
VOREX_API int32_t dct_has_product_support(const dct_t *d) VOREX_NOEXCEPT;

VOREX_API int32_t daemon_control_name_to_index(const char *name) VOREX_NOEXCEPT; /* 0 when none */
VOREX_API dct_t *daemon_control_find_ext_number(int32_t id) VOREX_NOEXCEPT;
VOREX_API int32_t dct_name_cmp(const dct_t *d, const char *name) VOREX_NOEXCEPT; /* tag or alias */
VOREX_API int32_t dct_is_dds(const dct_t *d) VOREX_NOEXCEPT;                    /* tag is "cmdd" */
VOREX_API int32_t dct_daemon_unsupported(const char *name) VOREX_NOEXCEPT;

/* Tags of the selected records (bit i: slot i), each followed by a blank, cut to size. */
VOREX_API void daemon_control_names(const bitmap_t *sel, char *buf, size_t size) VOREX_NOEXCEPT;
/* "DAE_<TAG> " of the selected records, sorted, appended to sb. */
VOREX_API void daemon_control_store_names_to_sbuf(const bitmap_t *sel, sbuf_t *sb) VOREX_NOEXCEPT;
VOREX_API void daemon_control_print_names(const bitmap_t *sel) VOREX_NOEXCEPT;

/* Whether the daemon may run in the current chassis and mastership state: 0 no. */
VOREX_API uint8_t dct_allow_peer_daemon(const dct_t *d) VOREX_NOEXCEPT;

/* Pid-file path and management-socket name (selector 0: from the tag, else from
   the commit-check text). Results live in buffers of the library (or are the
   record's own pid-name text) until the next call of the same function. */
VOREX_API const char *dct_pidfile(const dct_t *d) VOREX_NOEXCEPT;
VOREX_API const char *dct_mgmt_sock_name(const dct_t *d, int32_t selector) VOREX_NOEXCEPT;
VOREX_API int32_t dct_is_mgmt_sock_name_url(const char *name) VOREX_NOEXCEPT; /* contains "://" */

/* Writes each init passthru line as "<prefix><line>;\n". */
VOREX_API void dct_print_init_passthru(const dct_t *d, FILE *out, const char *prefix) VOREX_NOEXCEPT;

/* ---- Permission requirement table ----------------------------------------- */

#define REQUIRE_TABLE_SIZE 65
#define REQUIRE_MAX 64

#define REQ_FLAG_VIEW       0x1u
#define REQ_FLAG_CONFIGURE  0x2u
#define REQ_FLAG_UI_HIDDEN  0x4u

/* One permission: row i owns bit i of a permission mask. Texts live until the
   process ends; a control row shares alias and constant with its view row. */
typedef struct require_entry {
    char *name;
    char *alias;
    char *help;
    char *constant;
    uint32_t flags;    /* REQ_FLAG_* */
} require_entry_t;

extern VOREX_API require_entry_t require_table[REQUIRE_TABLE_SIZE];
extern VOREX_API int32_t require_count;
extern VOREX_API const field_map_t require_field_map[];

/* Masks bound to well-known constants, and the aggregates; set by require_init. */
extern VOREX_API uint64_t REQ_CONFIG_BIT, REQ_CONFIG_CONTROL_BIT, REQ_CONFIGURE_BIT,
    REQ_CONTROL_BIT, REQ_EDIT_BIT, REQ_FIELD_BIT, REQ_FLOPPY_BIT, REQ_FLOW_TAP_OP_BIT,
    REQ_INTERFACE_BIT, REQ_INTERFACE_CONTROL_BIT, REQ_ROLLBACK_BIT, REQ_SECRET_BIT,
    REQ_SECRET_CONTROL_BIT, REQ_TRACE_BIT, REQ_TRACE_CONTROL_BIT, REQ_VIEW_CONFIG_BIT,
    REQ_WHEEL_BIT;
extern VOREX_API uint64_t require_all_view, require_all_control, require_op_config,
    require_all_view_no_secret, REQ_NONE, REQ_ALL_BIT;
extern VOREX_API int32_t require_all_control_index;  /* row "all-control", or -1 */

/* Loads the table unless it is loaded; the queries below do not load it
   (except at the keyword "all"): call this first. Out of memory, the load keeps
   nothing, the masks stay as they were ("permission table not loaded: out of
   memory" to the system log) and the next call tries again. Safe from several
   threads, like daemon_control_init. */
VOREX_API void require_init(void) VOREX_NOEXCEPT;
VOREX_API int32_t require_max(void) VOREX_NOEXCEPT;
VOREX_API const require_entry_t *require_find_number(int32_t n) VOREX_NOEXCEPT; /* null out of range */
VOREX_API const char *require_name(int32_t n) VOREX_NOEXCEPT;
VOREX_API const char *require_help(int32_t n) VOREX_NOEXCEPT;
VOREX_API int32_t require_name_to_index(const char *name) VOREX_NOEXCEPT;       /* name or alias; -1 */
/* Names of the mask's rows, each followed by a blank, cut to size. */
VOREX_API char *require_bits_encode(char *buf, size_t size, uint64_t mask) VOREX_NOEXCEPT;
/* Names separated by ", \t" to a mask; null on success, else the first unmatched
   name (a library buffer) and *mask unwritten. */
VOREX_API const char *require_set_permbits(const char *text, uint64_t *mask) VOREX_NOEXCEPT;
/* Names separated by ", \t\n" to a mask, collecting unmatched names (" a b", a
   library buffer, or null); always 1, *mask written when mask is not null. */
VOREX_API int32_t require_get_permbits(const char *text, const char **unmatched, uint64_t *mask) VOREX_NOEXCEPT;
/* 1 when text converts without an unmatched name and grants every bit of mask. */
VOREX_API int32_t require_is_set(const char *text, uint64_t mask) VOREX_NOEXCEPT;

/* ---- Build identification ----------------------------------------------------- */

/* Filled when the library is built; the texts are static. */
typedef struct daemon_control_build {
    const char *version;   /* "1.0.0" */
    const char *revision;  /* source revision the library was built from, or "unknown" */
    const char *date;      /* build date, UTC, "YYYY-MM-DD" (SOURCE_DATE_EPOCH when set) */
} daemon_control_build_t;

extern VOREX_API const daemon_control_build_t daemon_control_build_info;

#ifdef __cplusplus
}
#endif

#endif
