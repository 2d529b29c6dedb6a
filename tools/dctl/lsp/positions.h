// Editor positions (lines from 0, columns in UTF-16 units) against the byte
// places of the checker (lines and columns from 1, columns in bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "checker/diagnostics.h"

namespace dctl {

// The byte offset in text of an editor position; past the line's end, the line's end.
size_t offset_at(std::string_view text, uint64_t line, uint64_t character);
// The byte offset of the "position" member of a request's params.
size_t cursor_offset(std::string_view text, const nlohmann::json &params);

// The editor's range of a place: its tag up to ">", or its word.
nlohmann::json place_range(std::string_view text, const Place &p);

// The byte offset of a checker's place in text; 0 without a line.
size_t place_offset(std::string_view text, const Place &p);
// The editor's range of the bytes [begin, end) of text.
nlohmann::json offsets_range(std::string_view text, size_t begin, size_t end);
// Where value stands in the text of the element whose tag is at p (before the
// next tag); npos when it does not.
size_t value_offset(std::string_view text, const Place &p, std::string_view value);
// The editor's range of that value; the place's own range when it is not there.
nlohmann::json value_range(std::string_view text, const Place &p, std::string_view value);

// The word around offset (a name of a daemon, permission or element): its first
// byte and the byte after it.
std::pair<size_t, size_t> word_at(std::string_view text, size_t offset);

}  // namespace dctl
