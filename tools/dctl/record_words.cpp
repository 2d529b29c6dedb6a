#include "record_words.h"

#include <cstdio>

#include "context.h"
#include "vorex/platform/product.h"

namespace dctl {

const std::vector<FlagName> &flag_names() {
    static const std::vector<FlagName> names = [] {
        std::vector<FlagName> v;
        for (const field_map_t *row = daemon_field_map; row->tag; ++row)
            if (row->handler == parse_flags) v.push_back({row->tag, uint32_t(row->arg)});
        return v;
    }();
    return names;
}

std::vector<std::string> flag_words(uint32_t flags) {
    std::vector<std::string> words;
    uint32_t named = 0;
    for (const FlagName &f : flag_names()) {
        if (flags & f.bit) words.emplace_back(f.name);
        named |= f.bit;
    }
    for (uint32_t bit = 1; bit; bit <<= 1) {
        if ((flags & bit) && !(named & bit)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%x", bit);
            words.emplace_back(buf);
        }
    }
    return words;
}

std::vector<std::string> product_words(const uint8_t *bitmap) {
    std::vector<std::string> words;
    if (!bitmap) return words;
    // The default bitmap holds ids that name no product; only products count.
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->id < DCT_PRODUCT_BITMAP_SIZE * 8 && (bitmap[p->id / 8] & (1u << (p->id % 8))))
            words.push_back(p->name ? p->name : std::to_string(p->id));
    return words;
}

std::string visibility_word(int32_t value) {
    switch (value) {
        case 1:
            return "yes";
        case 0:
            return "hidden";
        case 2:
            return "exclude";
        default:
            return std::to_string(value);
    }
}

std::string ext_id_name(int32_t id) {
    for (const ext_id_map_t *row = vorex_ext_id_map; row->name; ++row)
        if (row->id == id) return row->name;
    return {};
}

}  // namespace dctl
