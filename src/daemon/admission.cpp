#include "daemon/admission.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "c_text.h"
#include "daemon/admission_rules.h"
#include "daemon/product_list.h"
#include "daemon/records.h"
#include "reader/load_state.h"
#include "vorex/platform/product.h"

namespace vorex::daemon {

namespace {

constexpr size_t kTextSize = 1024;

uint8_t *default_product_bitmap() noexcept {
    auto *bm = static_cast<uint8_t *>(std::malloc(DCT_PRODUCT_BITMAP_SIZE));
    if (bm) fill_default_products(bm);
    else reader::note_out_of_memory();
    return bm;
}

// The lab and virtual platforms run daemons that name their products as optional ones.
bool is_lab_model(uint32_t model) noexcept { return model <= 1 || model == 179; }

void note_unsupported(const char *tag) noexcept {
    if (dct_unsupported_count < 0 || dct_unsupported_count >= DCT_TABLE_SIZE) return;
    if (char *copy = dup_text(tag)) dct_unsupported_daemons[dct_unsupported_count++] = copy;
    else reader::note_out_of_memory();
}

// "pd" gives "P process". The first letter is raised before the last is
// tested, so the tag "d" gives "D process". Cut as a buffer of kTextSize
// bytes would cut it, and built in its own allocation.
char *derived_description(const char *tag) noexcept {
    constexpr std::string_view kSuffix = " process";
    size_t n = std::min(std::strlen(tag), kTextSize - 1);
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(tag[0])));
    if (n > 0 && (n == 1 ? first : tag[n - 1]) == 'd') --n;
    char *text = joined_text({tag, n}, kSuffix.substr(0, kTextSize - 1 - n));
    if (text && n > 0) text[0] = first;
    return text;
}

// The directory and the tag in one new allocation, as asprintf("%s%s") makes
// it (without the format machinery: this runs for most records).
char *derived_binary(const char *tag) noexcept {
    return joined_text(dct_default_binary_path ? dct_default_binary_path : "/opt/sbin/", tag);
}

// A default that cannot be made fails the load.
void fill(char *&field, char *made) noexcept {
    field = made;
    if (!made) reader::note_out_of_memory();
}

void complete(dct_t *d) noexcept {
    if (!d->dc_package && dct_default_package) fill(d->dc_package, dup_text(dct_default_package));
    if (d->dc_ext_id == 0) d->dc_ext_id = derived_ext_id(d->dc_tag);
    if (!d->dc_alias) fill(d->dc_alias, derived_alias(d->dc_tag));
    if (!d->dc_description) fill(d->dc_description, derived_description(d->dc_tag));
    if (!d->dc_binary) fill(d->dc_binary, derived_binary(d->dc_tag));
    if (!d->dc_init_args) fill(d->dc_init_args, dup_text("-N"));
}

}  // namespace

void admit_record(dct_t *d) noexcept {
    if (!d) return;
    // Every default is made from the tag, so an entry without one has no daemon to describe.
    if (!d->dc_tag || dct_count < 0 || dct_count >= DCT_MAX_DAEMONS) {
        dct_free(d);
        return;
    }
    if (!d->dc_products) {
        d->dc_products = default_product_bitmap();
        if (!d->dc_products) {
            dct_free(d);
            return;
        }
    } else if (is_lab_model(product_model_or_base_model())) {
        d->dc_flags |= DCT_F_OPTIONAL;
    }
    if (dct_has_product_support(d) == 0) {
        note_unsupported(d->dc_tag);
        dct_free(d);
        return;
    }
    complete(d);
    d->dc_index = dct_count;
    dct_table[dct_count++] = d;
}

}  // namespace vorex::daemon
