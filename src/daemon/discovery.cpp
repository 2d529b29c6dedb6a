#include "daemon/discovery.h"

#include <dirent.h>
#include <fnmatch.h>

#include <cstdio>
#include <cstring>

#include "vorex/daemon_control.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/path.h"

namespace vorex::daemon {

namespace {

constexpr size_t kPathSize = 1024;

// The directories of parse_xml_lib_path, up to its first null entry; a list
// that a caller filled to its last entry ends with the array.
template <class F>
void for_each_directory(F &&fn) {
    for (const char *dir : parse_xml_lib_path) {
        if (!dir || fn(dir)) return;
    }
}

// Reads the first file of that name along the directory list.
void read_first(const char *file, DefinitionFileReader read_file, SkipHook skip_hook) {
    char path[kPathSize];
    for_each_directory([&](const char *dir) {
        if (!dct_find_xml_file(path, sizeof path, dir, file)) return false;
        if (skip_hook == SkipHook::kAsk) {
            platform_hook_arg_t none[1] = {};
            int32_t reply = 0;
            if (platform_hook_call("ui_hook_skip_daemon_table", none, &reply) != 0 && reply != 0)
                return true;
        }
        read_file(path);
        return true;
    });
}

bool is_other_definition_file(const char *name) {
    return name[0] != '.' && fnmatch("*.dml", name, 0) == 0 && std::strcmp(name, "fixed.dml") != 0 &&
           std::strcmp(name, "base.dml") != 0;
}

void read_directory(const char *dir, DefinitionFileReader read_file) {
    char dir_path[kPathSize];
    const char *prefix = path_kestova_prefix();
    if (prefix && std::strcmp(prefix, "/") == 0)
        std::snprintf(dir_path, sizeof dir_path, "%s", dir);
    else
        std::snprintf(dir_path, sizeof dir_path, "%s/%s", prefix ? prefix : "", dir);
    DIR *d = opendir(dir_path);
    if (!d) return;
    char path[kPathSize];
    while (const dirent *entry = readdir(d)) {
        if (!is_other_definition_file(entry->d_name)) continue;
        if (dct_find_xml_file(path, sizeof path, dir, entry->d_name)) read_file(path);
    }
    closedir(d);
}

}  // namespace

void read_definition_files(DefinitionFileReader read_file, SkipHook skip_hook) noexcept {
    // base.dml is never subject to the skip hook.
    read_first("base.dml", read_file, SkipHook::kIgnore);
    read_first("fixed.dml", read_file, skip_hook);
    for_each_directory([&](const char *dir) {
        read_directory(dir, read_file);
        return false;
    });
}

}  // namespace vorex::daemon
