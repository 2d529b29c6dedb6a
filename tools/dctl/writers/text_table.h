// The text form of a report: fields as "key: value" lines, tables as aligned
// columns under a header, blocks separated by a blank line.
#pragma once

#include <string>
#include <string_view>

#include "writers/report.h"

namespace dctl {

// s with control bytes written as \n, \t, \r or \xNN, so that one value stays
// on its line and in its column.
std::string text_escape(std::string_view s);

// A value in text form: "-" for null and for an empty list.
std::string text_value(const Value &v, std::string_view list_separator);

std::string render_text(const Report &report);

}  // namespace dctl
