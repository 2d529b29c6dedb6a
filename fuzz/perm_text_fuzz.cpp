// Permission texts and masks from fuzzed bytes, over the permission table of the
// sample tree, loaded once: the conversions are checked against each other.
//
// Input: 8 bytes of mask (little end first), 2 bytes that choose a buffer size,
// then the permission text (cut at its first NUL, as a C caller would pass it).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_tree.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace {

uint64_t bit(int32_t i) { return uint64_t(1) << i; }

uint64_t loaded_bits() { return require_count >= 64 ? ~uint64_t(0) : bit(require_count) - 1; }

// The text that require_bits_encode writes for mask, without a size limit.
std::string names_of(uint64_t mask) {
    std::string s;
    for (int32_t i = 0; i < require_count; ++i)
        if (mask & bit(i)) s += std::string(require_table[i].name) + " ";
    return s;
}

// The rows that a text can name and read back as themselves (not "all", no
// separator inside, not shadowed by an earlier row's name or alias).
uint64_t g_plain_rows = 0;

uint64_t plain_rows() {
    uint64_t rows = 0;
    for (int32_t i = 0; i < require_count; ++i) {
        const char *name = require_table[i].name;
        if (!name || !*name || std::strpbrk(name, ", \t\n") || std::strcmp(name, "all") == 0) continue;
        if (require_name_to_index(name) == i) rows |= bit(i);
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    path_set_kestova_prefix(VOREX_SAMPLE_ROOT);
    require_init();
    if (require_count == 0) {
        std::fprintf(stderr, "no permission table under %s\n", VOREX_SAMPLE_ROOT);
        std::abort();
    }
    g_plain_rows = plain_rows();
    if (g_plain_rows == 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 10) return 0;
    uint64_t mask = 0;
    for (int i = 7; i >= 0; --i) mask = mask << 8 | data[i];
    const size_t buf_size = (size_t(data[8]) | size_t(data[9]) << 8) % 4097;
    const std::string text(reinterpret_cast<const char *>(data + 10), strnlen(reinterpret_cast<const char *>(data + 10), size - 10));

    // Text to mask, stopping at the first unmatched name.
    uint64_t set_mask = 0x5a5a5a5a5a5a5a5aULL;
    const char *unmatched = require_set_permbits(text.c_str(), &set_mask);
    std::string first_unmatched;
    if (unmatched) {
        VOREX_FUZZ_CHECK(set_mask == 0x5a5a5a5a5a5a5a5aULL);  // left unwritten
        VOREX_FUZZ_CHECK(std::strlen(unmatched) <= 2047);
        first_unmatched = unmatched;
    } else {
        VOREX_FUZZ_CHECK((set_mask & ~loaded_bits() & ~REQ_ALL_BIT) == 0);
    }

    // Text to mask, collecting unmatched names.
    uint64_t get_mask = 0;
    const char *all_unmatched = "not written";
    VOREX_FUZZ_CHECK(require_get_permbits(text.c_str(), &all_unmatched, &get_mask) == 1);
    if (all_unmatched) {
        VOREX_FUZZ_CHECK(all_unmatched[0] == ' ' && std::strlen(all_unmatched) <= 255);
    }
    if (text.find('\n') == std::string::npos) {
        // Without a newline both split alike: same names, same verdict.
        VOREX_FUZZ_CHECK((unmatched == nullptr) == (all_unmatched == nullptr));
        if (!unmatched) VOREX_FUZZ_CHECK(set_mask == get_mask);
        if (unmatched && first_unmatched.size() < 254)
            VOREX_FUZZ_CHECK(std::strncmp(all_unmatched + 1, first_unmatched.c_str(), first_unmatched.size()) == 0);
    }

    // The test agrees with the conversion.
    const int32_t granted = require_is_set(text.c_str(), mask);
    VOREX_FUZZ_CHECK(granted == (!unmatched && (set_mask & mask) == mask ? 1 : 0));

    // Mask to names: a prefix of the full text, never past the buffer (ASan
    // guards the exact allocation).
    const std::string full = names_of(mask);
    if (buf_size > 0) {
        char *buf = static_cast<char *>(std::malloc(buf_size));
        if (!buf) std::abort();
        buf[0] = '\0';
        VOREX_FUZZ_CHECK(require_bits_encode(buf, buf_size, mask) == buf);
        const size_t got = std::strlen(buf);
        VOREX_FUZZ_CHECK(got == std::min(full.size(), buf_size - 1) && full.compare(0, got, buf) == 0);
        std::free(buf);
    } else {
        char untouched = 'u';
        VOREX_FUZZ_CHECK(require_bits_encode(&untouched, 0, mask) == &untouched && untouched == 'u');
    }

    // Names back to the mask they came from.
    if (const std::string plain = names_of(mask & g_plain_rows); !plain.empty()) {
        const std::string list = plain.substr(0, plain.size() - 1);  // a trailing blank names the empty row
        uint64_t back = 0;
        VOREX_FUZZ_CHECK(require_set_permbits(list.c_str(), &back) == nullptr && back == (mask & g_plain_rows));
    }

    // One name alone, looked up by name or alias.
    const int32_t row = require_name_to_index(text.c_str());
    VOREX_FUZZ_CHECK(row >= -1 && row < require_count);
    if (row >= 0) {
        const require_entry_t *r = require_find_number(row);
        VOREX_FUZZ_CHECK(r && (text == r->name || (r->alias && text == r->alias)));
    }
    return 0;
}
