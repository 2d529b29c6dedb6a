// The rows of one field map sorted by the event codes that the reader hands to
// rows (open, text, close), each list in map order with the first byte of each
// tag beside it. A lookup passes only over the rows that carry its code's bit,
// and memchr over the first bytes finds the candidates: the same first match
// as parse_field's walk of the whole map, without the rows that cannot match.
#pragma once

#include <cstdint>
#include <cstring>

#include "vorex/daemon_control.h"

namespace vorex::reader {

class RowIndex {
public:
    explicit RowIndex(const field_map_t *map) noexcept : map_(map) {
        for (const field_map_t *row = map; row->tag; ++row) {
            for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
                if (!(row->mask & (1u << code))) continue;
                Rows &rows = rows_[code - kFirstCode];
                if (rows.count == kMaxRows) {
                    indexed_ = false;  // a map this long is walked as it stands
                    return;
                }
                rows.first[rows.count] = static_cast<unsigned char>(row->tag[0]);
                rows.row[rows.count++] = row;
            }
        }
        indexed_ = true;
    }

    // What parse_field(frame, map) returns.
    int32_t dispatch(elem_frame_t *frame) const noexcept {
        const int32_t code = frame->event;
        if (!indexed_ || code < kFirstCode || code > kLastCode) return parse_field(frame, map_);
        const char *tag = frame->tag;
        if (!tag) return 0;
        const Rows &rows = rows_[code - kFirstCode];
        for (uint32_t i = 0; i < rows.count; ++i) {
            const void *hit = std::memchr(rows.first + i, static_cast<unsigned char>(tag[0]), rows.count - i);
            if (!hit) return 0;
            i = uint32_t(static_cast<const unsigned char *>(hit) - rows.first);
            const field_map_t *row = rows.row[i];
            if (std::strcmp(row->tag, tag) == 0) return row->handler ? row->handler(row, frame) : 0;
        }
        return 0;
    }

private:
    static constexpr int32_t kFirstCode = ELP_EVENT_OPEN;
    static constexpr int32_t kLastCode = ELP_EVENT_CLOSE;
    static constexpr uint32_t kMaxRows = 128;
    static_assert(ELP_EVENT_OPEN + 1 == ELP_EVENT_TEXT && ELP_EVENT_TEXT + 1 == ELP_EVENT_CLOSE);

    struct Rows {
        unsigned char first[kMaxRows];
        const field_map_t *row[kMaxRows];
        uint32_t count = 0;
    };

    const field_map_t *map_;
    bool indexed_ = false;
    Rows rows_[kLastCode - kFirstCode + 1];
};

}  // namespace vorex::reader
