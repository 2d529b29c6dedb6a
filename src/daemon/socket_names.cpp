// Pid-file paths and management-socket names. A name from the definition wins;
// an external provider may keep its daemons' files in a directory of its own;
// everything else lives below the install root.
#include <cstdio>
#include <cstring>
#include <memory>

#include "c_text.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/path.h"

namespace {

constexpr size_t kResultSize = 1024;

char pidfile_buffer[kResultSize];
char mgmt_name_buffer[kResultSize];

struct NameForms {
    const char *external;  // provider prefix, base name
    const char *fallback;  // install prefix, base name
};

constexpr NameForms kPidFileForms = {"/var/run/ext/%s/%s.pid", "%s/var/run/%s.pid"};
constexpr NameForms kMgmtSockForms = {"/var/run/ext/%s/%s_mgmt", "%s/var/run/%s_mgmt"};

const char *empty_result(char *buf) noexcept {
    buf[0] = '\0';
    return buf;
}

// The prefix goes in as it comes: "/" gives names that begin with two slashes.
void write_default(char *buf, const NameForms &forms, const char *base) noexcept {
    const char *prefix = path_kestova_prefix();
    std::snprintf(buf, kResultSize, forms.fallback, prefix ? prefix : "", base);
}

// Asks the provider hooks about the daemon's binary and writes the external
// form when both answer; otherwise the default form.
void write_name(char *buf, const NameForms &forms, const char *binary, const char *base) noexcept {
    if (!binary) return write_default(buf, forms, base);

    char *handed = nullptr;
    platform_hook_arg_t prefix_args[3] = {};
    prefix_args[0] = {PH_ARG_PATH, "dc_binary", reinterpret_cast<uintptr_t>(binary), 0};
    prefix_args[1] = {PH_ARG_PTR, "prov_prefix", reinterpret_cast<uintptr_t>(&handed), 0};
    if (platform_hook_call("ui_hook_provider_info_get_prefix_by_path", prefix_args, nullptr) != 0) {
        // No answer: whatever the pointer holds is not ours to release.
        return write_default(buf, forms, base);
    }
    const vorex::CText provider(handed);

    platform_hook_arg_t external_args[2] = {};
    external_args[0] = {PH_ARG_PATH, "dc_binary", reinterpret_cast<uintptr_t>(binary), 0};
    const int32_t external =
        platform_hook_call("ui_hook_provider_info_is_external_by_path", external_args, nullptr);

    if (external == 0 && provider) {
        std::snprintf(buf, kResultSize, forms.external, provider.get(), base);
    } else {
        write_default(buf, forms, base);
    }
}

}  // namespace

const char *dct_pidfile(const dct_t *d) noexcept {
    if (!d || dct_is_dds(d)) return empty_result(pidfile_buffer);
    // No name is made up for a record without a tag.
    if (!d->dc_tag) return empty_result(pidfile_buffer);
    if (d->dc_pid_name) return d->dc_pid_name;
    write_name(pidfile_buffer, kPidFileForms, d->dc_binary, d->dc_tag);
    return pidfile_buffer;
}

const char *dct_mgmt_sock_name(const dct_t *d, int32_t selector) noexcept {
    if (!d || !d->dc_tag) return empty_result(mgmt_name_buffer);

    int32_t reply = 0;
    const int32_t asked =
        platform_hook_vcall("get_daemon_url", 4,                                                 //
                            uint32_t{PH_ARG_PTR}, "dcp", static_cast<const void *>(d),           //
                            uint32_t{PH_ARG_PTR}, "url", static_cast<void *>(mgmt_name_buffer),  //
                            uint32_t{PH_ARG_INT}, "url_size", int(kResultSize),                  //
                            uint32_t{PH_ARG_STR}, "daemon_name", "cmdd",                         //
                            &reply);
    if (asked == 0 && reply != 0) {
        // The hook's text is returned as it left it, but never unterminated.
        mgmt_name_buffer[kResultSize - 1] = '\0';
        return mgmt_name_buffer;
    }

    const char *base = selector == 0 ? d->dc_tag : d->dc_commit_check;
    if (!base) return empty_result(mgmt_name_buffer);
    write_name(mgmt_name_buffer, kMgmtSockForms, d->dc_binary, base);
    return mgmt_name_buffer;
}

int32_t dct_is_mgmt_sock_name_url(const char *name) noexcept {
    return name && std::strstr(name, "://") ? 1 : 0;
}
