// A file's text by lines, for the outputs that give positions in units other
// than the checker's bytes (SARIF and the language server count UTF-16 units).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/diagnostics.h"

namespace dctl {

// The line of text that starts at line (1-based), without its line end.
std::string_view line_of(std::string_view text, uint32_t line);

// UTF-16 units of the first bytes of line; a byte of no character counts as
// one, as the U+FFFD it is shown as.
uint32_t utf16_column(std::string_view line, size_t bytes);

// The bytes [begin, end) of line that a problem at column (1-based, in bytes)
// covers: its tag up to ">", or its word.
std::pair<size_t, size_t> place_span(std::string_view line, uint32_t column);

// The byte ranges of text that a fix for a problem at a place replaces with its
// meant word (the tag's name with that of its closing tag, a word of the
// attributes with the blank before it when the word is taken out, or a word of
// the text); empty when the word is not where the problem points (the file
// changed, or the word stands elsewhere).
std::vector<std::pair<size_t, size_t>> fix_ranges(std::string_view text, const Place &at,
                                                  const Fix &fix);
// What a fix does, in a few words: "Write "meant" for "written"", "Take out "written"".
std::string fix_title(const Fix &fix);

// A file's whole text; nullopt when it cannot be read.
std::optional<std::string> file_text(const std::string &path);

}  // namespace dctl
