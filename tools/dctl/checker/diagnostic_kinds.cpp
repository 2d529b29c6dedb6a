#include "checker/diagnostic_kinds.h"

#include <algorithm>
#include <iterator>

namespace dctl {

namespace {

constexpr KindInfo kKinds[] = {
#define DCTL_KIND_ROW(e, id, name, summary, help) {id, name, summary, help},
    DCTL_DIAGNOSTIC_KINDS(DCTL_KIND_ROW)
#undef DCTL_KIND_ROW
};

// Ids are "DML" and three digits, in rising order, so a new kind cannot take
// an id that another has, nor one between two that are already given.
constexpr bool ids_well_formed() {
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        std::string_view id = kKinds[i].id;
        if (id.size() != 6 || !id.starts_with("DML")) return false;
        if (!std::ranges::all_of(id.substr(3), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (i > 0 && !(kKinds[i - 1].id < id)) return false;
        if (kKinds[i].name.empty() || kKinds[i].summary.empty() || kKinds[i].help.empty())
            return false;
    }
    return true;
}
static_assert(ids_well_formed());

}  // namespace

std::span<const KindInfo> diagnostic_kinds() { return kKinds; }

const KindInfo &kind_info(Kind k) { return kKinds[static_cast<size_t>(k)]; }

}  // namespace dctl
