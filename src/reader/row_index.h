// The rows of one field map sorted by the event codes that the reader hands to
// rows (open, text, close), each list in map order. Beside each row lies a key
// of its tag (length, first and last byte), so a lookup compares bytes only
// with rows whose key matches: the same first match as parse_field's walk of
// the whole map, without the rows that cannot match.
#pragma once

#include <cstdint>
#include <cstring>

#include "vorex/daemon_control.h"


namespace vorex::reader {

class RowIndex {
public:
    explicit RowIndex(const field_map_t *map) noexcept : map_(map) {
        for (const field_map_t *row = map; row->tag; ++row) {
            const uint32_t key = key_of(row->tag, std::strlen(row->tag));
            for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
                if (!(row->mask & (1u << code))) continue;
                Rows &rows = rows_[code - kFirstCode];
                if (rows.count == kMaxRows) {
                    indexed_ = false;  // a map this long is walked as it stands
                    return;
                }
                rows.key[rows.count] = key;
                rows.row[rows.count++] = row;
            }
        }
        indexed_ = true;
    }

    // What parse_field(frame, map) returns. When frame->tag is known_tag, its
    // length is known_len (the reader made the copy and counted it).
    int32_t dispatch(elem_frame_t *frame, const char *known_tag = nullptr, size_t known_len = 0) const noexcept {
        const int32_t code = frame->event;
        if (!indexed_ || code < kFirstCode || code > kLastCode) return parse_field(frame, map_);
        const char *tag = frame->tag;
        if (!tag) return 0;
        const size_t len = tag == known_tag ? known_len : std::strlen(tag);
        const uint32_t key = key_of(tag, len);
        const Rows &rows = rows_[code - kFirstCode];
        for (uint32_t i = 0; i < rows.count; ++i)
            if (rows.key[i] == key && same_tag(rows.row[i], tag, len))
                return rows.row[i]->handler ? rows.row[i]->handler(rows.row[i], frame) : 0;
        return 0;
    }

private:
    static constexpr int32_t kFirstCode = ELP_EVENT_OPEN;
    static constexpr int32_t kLastCode = ELP_EVENT_CLOSE;
    static constexpr uint32_t kMaxRows = 128;
    static constexpr size_t kLengthCap = 0xFFFF;
    static_assert(ELP_EVENT_OPEN + 1 == ELP_EVENT_TEXT && ELP_EVENT_TEXT + 1 == ELP_EVENT_CLOSE);

    static uint32_t key_of(const char *tag, size_t len) noexcept {
        const uint32_t capped = len < kLengthCap ? uint32_t(len) : uint32_t(kLengthCap);
        const auto first = static_cast<unsigned char>(tag[0]);
        const auto last = len ? static_cast<unsigned char>(tag[len - 1]) : 0u;
        return capped << 16 | uint32_t(first) << 8 | last;
    }

    // Equal keys: the lengths are equal (below the cap) or both capped.
    static bool same_tag(const field_map_t *row, const char *tag, size_t len) noexcept {
        return len < kLengthCap ? std::memcmp(row->tag, tag, len) == 0 : std::strcmp(row->tag, tag) == 0;
    }

    struct Rows {
        uint32_t key[kMaxRows];
        const field_map_t *row[kMaxRows];
        uint32_t count = 0;
    };

    const field_map_t *map_;
    bool indexed_ = false;
    Rows rows_[kLastCode - kFirstCode + 1];
};

}  // namespace vorex::reader
