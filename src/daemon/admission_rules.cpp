#include "daemon/admission_rules.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "bounded_text.h"
#include "c_text.h"
#include "daemon/product_list.h"
#include "reader/value_text.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/strutil.h"

namespace vorex::daemon {

namespace {

constexpr size_t kTextSize = 1024;

static_assert(kDefaultProductIds <= DCT_PRODUCT_BITMAP_SIZE * 8);

}  // namespace

void fill_default_products(uint8_t *bitmap) noexcept {
    std::memset(bitmap, 0, DCT_PRODUCT_BITMAP_SIZE);
    std::memset(bitmap, 0xFF, kDefaultProductIds / 8);
    if (kDefaultProductIds % 8) bitmap[kDefaultProductIds / 8] = uint8_t((1u << (kDefaultProductIds % 8)) - 1);
}

void map_spelling(char *buf, size_t size, const char *prefix, const char *name) noexcept {
    BoundedText(buf, size).append(prefix).append(name);
    strupper(buf, 1);
    strcreplace(buf, "-", '_');
}

int32_t derived_ext_id(const char *tag) noexcept {
    char name[kTextSize];
    map_spelling(name, sizeof name, "EXT_DAE_", tag);
    return ext_dae_id_from_str(name);
}

int32_t ext_id_of_text(const char *text) noexcept {
    const int32_t id = ext_dae_id_from_str(text);
    return id != 0 ? id : reader::decimal_value(text);
}

// As a buffer of kTextSize bytes would hold it: the tag cut to fit, its last
// "d" dropped, then as much of "-process" as fits; built in its allocation.
char *derived_alias(const char *tag) noexcept {
    constexpr std::string_view kSuffix = "-process";
    size_t n = std::min(std::strlen(tag), kTextSize - 1);
    if (n > 0 && tag[n - 1] == 'd') --n;
    return joined_text({tag, n}, kSuffix.substr(0, kTextSize - 1 - n));
}

bool passthru_group_kept(const uint8_t *group_products, uint32_t model) noexcept {
    return !group_products || product_bit(group_products, model) != 0;
}

bool fixed_file_skipped() noexcept {
    platform_hook_arg_t none[1] = {};
    int32_t reply = 0;
    // A nonzero result with a nonzero reply skips.
    return platform_hook_call("ui_hook_skip_daemon_table", none, &reply) != 0 && reply != 0;
}

}  // namespace vorex::daemon
