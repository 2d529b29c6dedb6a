#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "vorex/daemon_control.h"
#include "daemon/admission_rules.h"

namespace {

constexpr size_t kNameSize = 1024;

// The catalogue's identifiers are the map spellings of its names.
constexpr bool is_map_spelling(std::string_view name, std::string_view ident) {
    if (name.size() != ident.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (vorex::daemon::map_spelling_of(name[i]) != ident[i]) return false;
    return true;
}

// clang-format off
#define VOREX_DAEMON(id, number, tag, package, area) +1
constexpr size_t kDaemonRows = 0
#include "daemon_catalogue.inc"
    ;
#undef VOREX_DAEMON
#define VOREX_PACKAGE(id, number, name) +1
constexpr size_t kPackageRows = 0
#include "daemon_catalogue.inc"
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
#include "daemon_catalogue.inc"
#undef VOREX_DAEMON
#undef VOREX_PACKAGE

template <size_t N>
constexpr bool all_distinct(std::array<int, N> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end();
}
#define VOREX_DAEMON(id, number, tag, package, area) number,
static_assert(all_distinct(std::array<int, kDaemonRows>{
#include "daemon_catalogue.inc"
              }),
              "each daemon number is given once");
#undef VOREX_DAEMON
#define VOREX_PACKAGE(id, number, name) number,
static_assert(all_distinct(std::array<int, kPackageRows>{
#include "daemon_catalogue.inc"
              }),
              "each package number is given once");
#undef VOREX_PACKAGE

// A key of each row's name, in map order: its length, byte 8 (the first after
// the prefix that every name shares) and its last byte. A lookup compares
// bytes only with rows whose key is the name's.
constexpr uint32_t name_key(std::string_view name) {
    const uint32_t len = name.size() < 0xFFFF ? uint32_t(name.size()) : 0xFFFFu;
    const uint32_t eighth = name.size() > 8 ? static_cast<unsigned char>(name[8]) : 0u;
    const uint32_t last = name.empty() ? 0u : static_cast<unsigned char>(name.back());
    return len << 16 | eighth << 8 | last;
}

// clang-format off
constexpr uint32_t kDaemonNameKeys[] = {
    name_key("EXT_DAE_NONE"),
#define VOREX_DAEMON(id, number, tag, package, area) name_key("EXT_DAE_" #id),
#include "daemon_catalogue.inc"
#undef VOREX_DAEMON
};
constexpr uint32_t kPackageNameKeys[] = {
    name_key("EXT_DAE_NONE"),
#define VOREX_PACKAGE(id, number, name) name_key("EXT_PKG_" #id),
#include "daemon_catalogue.inc"
#undef VOREX_PACKAGE
};
// clang-format on
static_assert(std::size(kDaemonNameKeys) == kDaemonRows + 1);
static_assert(std::size(kPackageNameKeys) == kPackageRows + 1);

// An open-addressed table of the rows by their keys, each slot the row's index
// plus one (0: empty), filled in map order: a probe meets the rows of a key in
// map order, so a lookup keeps the map's first match.
constexpr size_t kSlots = 512;
static_assert(kSlots >= 2 * (kDaemonRows + 1) && kSlots >= 2 * (kPackageRows + 1));

constexpr size_t slot_of(uint32_t key) { return (key * 0x9E3779B1u) >> 23; }
static_assert(kSlots == size_t(1) << (32 - 23));

template <size_t N>
constexpr std::array<uint16_t, kSlots> key_slots(const uint32_t (&keys)[N]) {
    std::array<uint16_t, kSlots> slots{};
    for (size_t i = 0; i < N; ++i) {
        size_t at = slot_of(keys[i]);
        while (slots[at]) at = (at + 1) % kSlots;
        slots[at] = uint16_t(i + 1);
    }
    return slots;
}

constexpr auto kDaemonSlots = key_slots(kDaemonNameKeys);
constexpr auto kPackageSlots = key_slots(kPackageNameKeys);

template <size_t N>
int32_t find_in(const ext_id_map_t *map, const uint32_t (&keys)[N], const std::array<uint16_t, kSlots> &slots,
                const char *name) noexcept {
    if (!name) return 0;
    const std::string_view wanted(name);
    const uint32_t key = name_key(wanted);
    for (size_t at = slot_of(key); slots[at]; at = (at + 1) % kSlots) {
        const size_t row = slots[at] - 1u;
        // Equal keys below the cap mean equal lengths.
        if (keys[row] == key && (wanted.size() < 0xFFFF ? std::memcmp(map[row].name, name, wanted.size()) == 0
                                                        : wanted == map[row].name))
            return map[row].id;
    }
    return 0;
}

}  // namespace

const ext_id_map_t vorex_ext_id_map[] = {
    {"EXT_DAE_NONE", 0},
#define VOREX_DAEMON(id, number, tag, package, area) {"EXT_DAE_" #id, number},
#include "daemon_catalogue.inc"
#undef VOREX_DAEMON
    {nullptr, 0},
};

const ext_id_map_t vorex_ext_pkg_id_map[] = {
    {"EXT_DAE_NONE", 0},
#define VOREX_PACKAGE(id, number, name) {"EXT_PKG_" #id, number},
#include "daemon_catalogue.inc"
#undef VOREX_PACKAGE
    {nullptr, 0},
};

int32_t ext_dae_id_from_str(const char *name) noexcept { return find_in(vorex_ext_id_map, kDaemonNameKeys, kDaemonSlots, name); }

int32_t ext_pkg_id_from_str(const char *package) noexcept {
    if (!package) return 0;
    char name[kNameSize];
    vorex::daemon::map_spelling(name, sizeof name, "EXT_PKG_", package);
    return find_in(vorex_ext_pkg_id_map, kPackageNameKeys, kPackageSlots, name);
}
