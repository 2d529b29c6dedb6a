// The rows of one field map sorted by the event codes that the reader hands to
// rows (open, text, close), and in each code by a hash of a key of their tag
// (length, first and last byte), in map order within a bucket. A lookup walks
// one bucket and compares bytes only with rows whose key matches: the same
// first match as parse_field's walk of the whole map, without the rows that
// cannot match.
#pragma once

#include <cstdint>
#include <cstring>

#include "vorex/daemon_control.h"


namespace vorex::reader {

class RowIndex {
public:
    explicit RowIndex(const field_map_t *map) noexcept : map_(map) {
        uint32_t keys[kMaxRows];
        uint32_t count = 0;
        for (const field_map_t *row = map; row->tag; ++row) {
            if (count == kMaxRows) return;  // a map this long is walked as it stands
            keys[count++] = key_of(row->tag, std::strlen(row->tag));
        }
        for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
            const uint32_t bit = 1u << code;
            Rows &rows = rows_[code - kFirstCode];
            uint8_t sizes[kBuckets] = {};
            for (uint32_t i = 0; i < count; ++i)
                if (map[i].mask & bit) ++sizes[bucket_of(keys[i])];
            uint8_t at[kBuckets];
            uint8_t sum = 0;
            for (uint32_t b = 0; b < kBuckets; ++b) {
                rows.start[b] = at[b] = sum;
                sum = uint8_t(sum + sizes[b]);
            }
            rows.start[kBuckets] = sum;
            for (uint32_t i = 0; i < count; ++i) {
                if (!(map[i].mask & bit)) continue;
                const uint8_t slot = at[bucket_of(keys[i])]++;
                rows.key[slot] = keys[i];
                rows.row[slot] = &map[i];
            }
        }
        indexed_ = true;
    }

    // What parse_field(frame, map) returns for a frame whose event is Code,
    // one of the codes rows are sorted by. When frame->tag is known_tag, its
    // length is known_len (the reader counted it when it opened the frame).
    template <int32_t Code>
    [[gnu::always_inline]] int32_t dispatch(elem_frame_t *frame, const char *known_tag, size_t known_len) const noexcept {
        static_assert(Code >= kFirstCode && Code <= kLastCode);
        if (!indexed_) [[unlikely]] return parse_field(frame, map_);
        const Rows &rows = rows_[Code - kFirstCode];
        // A code that no row takes (text, in the library's maps) costs nothing more.
        if (rows.start[kBuckets] == 0) return 0;
        const char *tag = frame->tag;
        if (!tag) return 0;
        const size_t len = tag == known_tag ? known_len : std::strlen(tag);
        const uint32_t key = key_of(tag, len);
        const uint32_t bucket = bucket_of(key);
        for (uint32_t i = rows.start[bucket], stop = rows.start[bucket + 1]; i < stop; ++i)
            if (rows.key[i] == key && same_tag(rows.row[i], tag, len))
                return rows.row[i]->handler ? rows.row[i]->handler(rows.row[i], frame) : 0;
        return 0;
    }

private:
    static constexpr int32_t kFirstCode = ELP_EVENT_OPEN;
    static constexpr int32_t kLastCode = ELP_EVENT_CLOSE;
    // The library's maps have 61 rows and fewer, a caller's longer map is
    // walked as it stands; rows on few pages, which a cold load touches once each.
    static constexpr uint32_t kMaxRows = 64;
    static constexpr uint32_t kBuckets = 64;
    static constexpr size_t kLengthCap = 0xFFFF;
    static_assert(ELP_EVENT_OPEN + 1 == ELP_EVENT_TEXT && ELP_EVENT_TEXT + 1 == ELP_EVENT_CLOSE);

    static uint32_t key_of(const char *tag, size_t len) noexcept {
        const uint32_t capped = len < kLengthCap ? uint32_t(len) : uint32_t(kLengthCap);
        const auto first = static_cast<unsigned char>(tag[0]);
        const auto last = len ? static_cast<unsigned char>(tag[len - 1]) : 0u;
        return capped << 16 | uint32_t(first) << 8 | last;
    }

    static uint32_t bucket_of(uint32_t key) noexcept { return (key * 0x9E3779B1u) >> 26; }
    static_assert(kBuckets == 1u << (32 - 26));

    // Equal keys: the lengths are equal (below the cap) or both capped, and so
    // are the first and last bytes. Both texts hold len bytes and a NUL, so a
    // tag of 4 to 16 bytes is compared in two loads from each end, which
    // overlap, without a call.
    static bool same_tag(const field_map_t *row, const char *tag, size_t len) noexcept {
        const char *a = row->tag;
        if (len >= 8 && len <= 16) return load<uint64_t>(a) == load<uint64_t>(tag) &&
                                          load<uint64_t>(a + len - 8) == load<uint64_t>(tag + len - 8);
        if (len >= 4 && len < 8)
            return load<uint32_t>(a) == load<uint32_t>(tag) && load<uint32_t>(a + len - 4) == load<uint32_t>(tag + len - 4);
        if (len < 4) return len < 3 || a[1] == tag[1];
        return len < kLengthCap ? std::memcmp(a, tag, len) == 0 : std::strcmp(a, tag) == 0;
    }

    template <class T>
    static T load(const char *p) noexcept {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    struct Rows {
        uint8_t start[kBuckets + 1];  // bucket b holds the rows [start[b], start[b + 1])
        uint32_t key[kMaxRows];
        const field_map_t *row[kMaxRows];
    };

    const field_map_t *map_;
    bool indexed_ = false;
    Rows rows_[kLastCode - kFirstCode + 1];
};

}  // namespace vorex::reader
