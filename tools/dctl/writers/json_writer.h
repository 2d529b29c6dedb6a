// The JSON form of a report: one document, blocks as members.
#pragma once

#include <string>
#include <string_view>

#include "writers/report.h"

namespace dctl {

// A JSON string literal of s; bytes that are not UTF-8 become U+FFFD, so the
// document stays valid whatever the definition files hold.
std::string json_quote(std::string_view s);

// Every document carries it; the schemas in share/vorex/ name the same number.
inline constexpr int kSchemaVersion = 1;

std::string render_json(const Report &report);

}  // namespace dctl
