#include "daemon/product_list.h"

#include <cstdlib>
#include <cstring>

#include "c_text.h"
#include "reader/load_state.h"
#include "vorex/platform/product.h"

namespace vorex::daemon {

void parse_product_list(uint8_t **bitmap, const char *text) noexcept {
    if (!bitmap || !text) return;
    if (!*bitmap) {
        *bitmap = static_cast<uint8_t *>(std::calloc(DCT_PRODUCT_BITMAP_SIZE, 1));
        if (!*bitmap) {
            reader::note_out_of_memory();
            return;
        }
    }
    // A list that cannot be read whole grants nothing: the load it belongs to fails.
    ScratchText copy(text);
    if (!copy) {
        reader::note_out_of_memory();
        return;
    }
    // Each blank and each comma ends a token, so separators in a row give
    // empty ones, as strsep(" ,") cuts them (without its set of stops).
    for (char *token = copy.get();;) {
        char *end = token;
        while (*end && *end != ' ' && *end != ',') ++end;
        const bool last = *end == '\0';
        *end = '\0';
        const product_info_t *product = product_info_by_name_or_desc(parse_str_trim(token));
        if (product && product->id < kProductBits)
            (*bitmap)[product->id / 8] |= static_cast<uint8_t>(1u << (product->id % 8));
        if (last) return;
        token = end + 1;
    }
}

}  // namespace vorex::daemon
