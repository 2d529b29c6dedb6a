// A path as the path of a URI, for the outputs that name files by URI (the
// language server, SARIF).
#pragma once

#include <string>
#include <string_view>

namespace dctl {

// "/" and the unreserved characters stay; every other byte is %XX.
std::string uri_escape(std::string_view path);

}  // namespace dctl
