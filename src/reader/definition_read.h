// The reader's own entry for the loaders: they hand it the row index of their
// field map, prepared once, so the reader knows no map built on it.
#pragma once

#include <cstdint>

#include "reader/row_index.h"

namespace vorex::reader {

// What dct_parse_xml(path, root_tag, map) returns, with rows made from map.
int32_t read_definition_file(const char *path, const char *root_tag, const RowIndex &rows) noexcept;

}  // namespace vorex::reader
