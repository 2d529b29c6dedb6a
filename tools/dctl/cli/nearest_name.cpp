/*
 * Suggests a known name for a misspelt one: did_you_mean passes its candidates to nearest_name,
 * which scores them with edit_distance and gives back an empty string when nothing is close
 * enough.
 */
#include "cli/nearest_name.h"

#include <algorithm>

namespace dctl {

size_t edit_distance(std::string_view a, std::string_view b) {
    // Three rows of the table suffice for the swap of neighbours.
    std::vector<size_t> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            // Swapped neighbours cost one edit instead of two, counted from two rows and two
            // columns back: 'lsit' to 'list' is 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                cur[j] = std::min(cur[j], before[j - 2] + 1);
        }
        std::swap(before, prev);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

std::string nearest_name(std::string_view word, const std::vector<std::string_view> &candidates) {
    // Long hostile words would cost a full table each; no real slip is that long.
    if (word.empty() || word.size() > 256) return {};
    size_t best = SIZE_MAX;
    std::string_view pick;
    for (std::string_view c : candidates) {
        // The distance is at least the difference in length, so these could not come within 2
        // edits.
        if (c.size() > word.size() + 2 || word.size() > c.size() + 2) continue;
        size_t d = edit_distance(word, c);
        if (d < best) {
            best = d;
            pick = c;
        }
    }
    // A 4-letter word may be off by 1 (2 < 4) but not by 2 (4 >= 4); 5 letters allow 2.
    if (best == 0 || best > 2 || best * 2 >= word.size()) return {};
    return std::string(pick);
}

std::string did_you_mean(std::string_view word, const std::vector<std::string> &candidates) {
    std::vector<std::string_view> views(candidates.begin(), candidates.end());
    std::string pick = nearest_name(word, views);
    return pick.empty() ? std::string() : " (did you mean '" + pick + "'?)";
}

}  // namespace dctl
