#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "reader/c_text.h"
#include "reader/white_space.h"
#include "vorex/daemon_control.h"

namespace {

// The trimmed copy starts at the start of its allocation, so the stored
// pointer is the one to release.
char *trimmed_copy(char *text) noexcept {
    char *copy = vorex::dup_text(vorex::reader::skip_white_space(text));
    if (copy) parse_str_trim(copy);
    return copy;
}

void store_text(char **target, char *text) noexcept {
    std::free(*target);
    *target = trimmed_copy(text);
}

}  // namespace

extern "C" {

VOREX_API int32_t parse_string(const field_map_t *row, elem_frame_t *frame) {
    if (!row || !frame || !frame->text) return 0;
    auto *target = static_cast<char **>(elp_get_usr_data(frame, row->offset));
    if (target) store_text(target, frame->text);
    return 0;
}

VOREX_API int32_t parse_gstring(const field_map_t *row, elem_frame_t *frame) {
    if (!row || !frame) return 0;
    auto *target = reinterpret_cast<char **>(row->arg);
    if (frame->text && target) store_text(target, frame->text);
    return 0;
}

VOREX_API int32_t parse_int(const field_map_t *row, elem_frame_t *frame) {
    if (!row || !frame || !frame->text) return 0;
    auto *target = static_cast<int32_t *>(elp_get_usr_data(frame, row->offset));
    if (!target) return 0;
    // As atoi reads it, without atoi's undefined overflow: strtol saturates and
    // the conversion keeps the low 32 bits.
    const int saved = errno;
    *target = static_cast<int32_t>(std::strtol(frame->text, nullptr, 10));
    errno = saved;
    return 0;
}

VOREX_API int32_t parse_flags(const field_map_t *row, elem_frame_t *frame) {
    if (!row || !frame) return 0;
    auto *target = static_cast<uint32_t *>(elp_get_usr_data(frame, row->offset));
    if (target) *target |= static_cast<uint32_t>(row->arg);
    return 0;
}

}  // extern "C"
