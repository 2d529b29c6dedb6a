// What an element of a definition file means, from the format's manual page
// (compiled in at build time), for the editor's hover.
#pragma once

#include <string>
#include <string_view>

namespace dctl {

// The page's words on tag in the daemon table (require: the permission table),
// as plain text; empty when the page does not describe it.
std::string element_text(std::string_view tag, bool require);

// The page's source, as the build embeds it.
extern const char kDmlPage[];

}  // namespace dctl
