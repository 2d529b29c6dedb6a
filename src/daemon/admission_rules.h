// The defaults that admission derives for a record from its tag, and the
// reading of an external id: the rules that dctl applies as the library does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorex::daemon {

// The products of a record whose entry names none: every id from 0 to 266.
constexpr uint32_t kDefaultProductIds = 267;

// Fills a bitmap of DCT_PRODUCT_BITMAP_SIZE bytes with the default products.
void fill_default_products(uint8_t *bitmap) noexcept;

// One byte of a name as the identifier maps spell it: upper case, "_" for "-".
// map_spelling applies it through the platform's strupper and strcreplace.
constexpr char map_spelling_of(char c) {
    if (c == '-') return '_';
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// prefix and name as the identifier maps spell them, cut to size.
void map_spelling(char *buf, size_t size, const char *prefix, const char *name) noexcept;

// The number of the daemon map row "EXT_DAE_<TAG>", or 0.
int32_t derived_ext_id(const char *tag) noexcept;

// What an external-id element gives for its trimmed text: the daemon map's
// number, else the text read as a decimal.
int32_t ext_id_of_text(const char *text) noexcept;

// Whether an init-passthru group stays for the product of model n: a group
// without products (null) stays, one with products only when n is among them.
bool passthru_group_kept(const uint8_t *group_products, uint32_t model) noexcept;

// Whether the platform's skip hook leaves fixed.dml out of the daemon table's
// load now; asked at each load, as the answer may change.
bool fixed_file_skipped() noexcept;

// "pd" gives "p-process"; a tag that does not end in d keeps its last letter.
// Malloc'ed; null without memory.
char *derived_alias(const char *tag) noexcept;

}  // namespace vorex::daemon
