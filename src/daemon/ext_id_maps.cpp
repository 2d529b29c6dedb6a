#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "vorex/daemon_control.h"
#include "vorex/platform/strutil.h"

namespace {

constexpr size_t kNameSize = 1024;

// The map name of a tag or package name: upper case, "_" for "-".
constexpr bool is_map_spelling(std::string_view name, std::string_view ident) {
    if (name.size() != ident.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '-') c = '_';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != ident[i]) return false;
    }
    return true;
}

// clang-format off
#define VOREX_DAEMON(id, number, tag, package, area) +1
constexpr size_t kDaemonRows = 0
#include "daemon/daemon_catalogue.inc"
    ;
#undef VOREX_DAEMON
#define VOREX_PACKAGE(id, number, name) +1
constexpr size_t kPackageRows = 0
#include "daemon/daemon_catalogue.inc"
    ;
#undef VOREX_PACKAGE
// clang-format on

// With the "EXT_DAE_NONE" row in front of each map.
static_assert(kDaemonRows + 1 == 165, "the daemon map has 165 rows");
static_assert(kPackageRows + 1 == 36, "the package map has 36 rows");

#define VOREX_DAEMON(id, number, tag, package, area)                       \
    static_assert(is_map_spelling(tag, #id), "identifier spells the tag"); \
    static_assert(number > 0 && number <= 166, "daemon numbers are 1 to 166");
#define VOREX_PACKAGE(id, number, name)                                      \
    static_assert(is_map_spelling(name, #id), "identifier spells the name"); \
    static_assert(number > 0, "package number 0 is EXT_DAE_NONE");
#include "daemon/daemon_catalogue.inc"
#undef VOREX_DAEMON
#undef VOREX_PACKAGE

template <size_t N>
constexpr bool all_distinct(std::array<int, N> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end();
}
#define VOREX_DAEMON(id, number, tag, package, area) number,
static_assert(all_distinct(std::array<int, kDaemonRows>{
#include "daemon/daemon_catalogue.inc"
              }),
              "each daemon number is given once");
#undef VOREX_DAEMON
#define VOREX_PACKAGE(id, number, name) number,
static_assert(all_distinct(std::array<int, kPackageRows>{
#include "daemon/daemon_catalogue.inc"
              }),
              "each package number is given once");
#undef VOREX_PACKAGE

// The length of each row's name, in map order: the walk compares bytes only
// with rows of the name's length (every name shares its 8-byte prefix).
// clang-format off
constexpr uint8_t kDaemonNameLengths[] = {
    sizeof "EXT_DAE_NONE" - 1,
#define VOREX_DAEMON(id, number, tag, package, area) sizeof "EXT_DAE_" #id - 1,
#include "daemon/daemon_catalogue.inc"
#undef VOREX_DAEMON
};
constexpr uint8_t kPackageNameLengths[] = {
    sizeof "EXT_DAE_NONE" - 1,
#define VOREX_PACKAGE(id, number, name) sizeof "EXT_PKG_" #id - 1,
#include "daemon/daemon_catalogue.inc"
#undef VOREX_PACKAGE
};
// clang-format on
static_assert(std::size(kDaemonNameLengths) == kDaemonRows + 1);
static_assert(std::size(kPackageNameLengths) == kPackageRows + 1);

int32_t find_in(const ext_id_map_t *map, const uint8_t *lengths, const char *name) noexcept {
    if (!name) return 0;
    const size_t len = std::strlen(name);
    for (const ext_id_map_t *row = map; row->name; ++row, ++lengths) {
        // Byte 8 is the first after the shared prefix: most rows differ there.
        if (*lengths == len && (len <= 8 || row->name[8] == name[8]) && std::memcmp(row->name, name, len) == 0)
            return row->id;
    }
    return 0;
}

}  // namespace

extern "C" {

const ext_id_map_t vorex_ext_id_map[] = {
    {"EXT_DAE_NONE", 0},
#define VOREX_DAEMON(id, number, tag, package, area) {"EXT_DAE_" #id, number},
#include "daemon/daemon_catalogue.inc"
#undef VOREX_DAEMON
    {nullptr, 0},
};

const ext_id_map_t vorex_ext_pkg_id_map[] = {
    {"EXT_DAE_NONE", 0},
#define VOREX_PACKAGE(id, number, name) {"EXT_PKG_" #id, number},
#include "daemon/daemon_catalogue.inc"
#undef VOREX_PACKAGE
    {nullptr, 0},
};

VOREX_API int32_t ext_dae_id_from_str(const char *name) { return find_in(vorex_ext_id_map, kDaemonNameLengths, name); }

VOREX_API int32_t ext_pkg_id_from_str(const char *package) {
    if (!package) return 0;
    char name[kNameSize];
    std::snprintf(name, sizeof name, "EXT_PKG_%s", package);
    strupper(name, 1);
    strcreplace(name, "-", '_');
    return find_in(vorex_ext_pkg_id_map, kPackageNameLengths, name);
}

}  // extern "C"
