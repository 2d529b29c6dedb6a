#include "lsp/text_changes.h"

#include <algorithm>

#include "lsp/positions.h"

namespace dctl {

void apply_change(std::string &text, const nlohmann::json &change) {
    std::string with = change.at("text").get<std::string>();
    if (!change.contains("range")) {
        text = std::move(with);
        return;
    }
    const nlohmann::json &r = change.at("range");
    auto offset = [&](const nlohmann::json &p) {
        return offset_at(text, p.at("line").get<uint64_t>(), p.at("character").get<uint64_t>());
    };
    size_t begin = offset(r.at("start")), end = offset(r.at("end"));
    if (end < begin) end = begin;
    text.replace(begin, end - begin, with);
}

}  // namespace dctl
