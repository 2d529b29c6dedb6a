#include <cstdlib>
#include <cstring>

#include "c_text.h"
#include "reader/frame_stack.h"
#include "reader/load_state.h"
#include "reader/value_text.h"
#include "reader/white_space.h"
#include "vorex/daemon_control.h"

namespace vorex::reader {

char *trimmed_copy(const char *text) noexcept {
    // What parse_str_trim leaves of a whole copy, without the white space at
    // either end ever copied.
    const WhiteSpace space;
    const char *start = space.skip(text);
    const char *stop = start + std::strlen(start);
    while (stop - start > 1 && space(stop[-1])) --stop;
    return dup_text({start, size_t(stop - start)});
}

}  // namespace vorex::reader

namespace {

void store_text(char **target, char *text) noexcept {
    if (*target) std::free(*target);
    *target = vorex::reader::trimmed_copy(text);
    if (!*target) vorex::reader::note_out_of_memory();
}

}  // namespace

int32_t parse_string(const field_map_t *row, elem_frame_t *frame) noexcept {
    if (!row || !frame || !frame->text) return 0;
    auto *target = static_cast<char **>(vorex::reader::usr_data_of(frame, row->offset));
    if (target) store_text(target, frame->text);
    return 0;
}

int32_t parse_gstring(const field_map_t *row, elem_frame_t *frame) noexcept {
    if (!row || !frame) return 0;
    auto *target = reinterpret_cast<char **>(row->arg);
    if (frame->text && target) store_text(target, frame->text);
    return 0;
}

int32_t parse_int(const field_map_t *row, elem_frame_t *frame) noexcept {
    if (!row || !frame || !frame->text) return 0;
    auto *target = static_cast<int32_t *>(vorex::reader::usr_data_of(frame, row->offset));
    if (!target) return 0;
    *target = vorex::reader::decimal_value(frame->text);
    return 0;
}

int32_t parse_flags(const field_map_t *row, elem_frame_t *frame) noexcept {
    if (!row || !frame) return 0;
    auto *target = static_cast<uint32_t *>(vorex::reader::usr_data_of(frame, row->offset));
    if (target) *target |= static_cast<uint32_t>(row->arg);
    return 0;
}
