// The text fields of the daemon record, for code that treats them all alike.
#pragma once

// Every text field that the record owns.
// clang-format off
#define VOREX_RECORD_TEXT_FIELDS(X) \
    X(dc_constant)                  \
    X(dc_tag)                       \
    X(dc_alias)                     \
    X(dc_exec_name)                 \
    X(dc_description)               \
    X(dc_pid_name)                  \
    X(dc_binary)                    \
    X(dc_config)                    \
    X(dc_package)                   \
    X(dc_init_args)                 \
    X(dc_dyndb_commit)              \
    X(dc_propagation_commit)        \
    X(dc_protocol_mastership)       \
    X(dc_chassis_mastership)        \
    X(dc_gres)                      \
    X(dc_commit_check)
// clang-format on
