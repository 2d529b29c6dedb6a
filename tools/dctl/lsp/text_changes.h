// The editor's changes of an open text (textDocument/didChange): a whole new
// text, or a range in editor positions and the text that replaces it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace dctl {

// Applies one change of contentChanges to text. A range past the text's end
// is taken as reaching its end, as the positions are; a start after the end
// is taken as the end.
void apply_change(std::string &text, const nlohmann::json &change);

}  // namespace dctl
