// Deterministic dice for generated inputs: std::mt19937's raw output is fixed by
// the standard (its distributions are not, so none is used), so a seed gives the
// same bytes on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace vorex::test {

class Dice {
public:
    explicit Dice(uint32_t seed) : gen_(seed) {}
    uint32_t below(uint32_t n) { return n ? uint32_t(gen_() % n) : 0; }
    bool chance(uint32_t percent) { return below(100) < percent; }
    template <class T, size_t N>
    const T &pick(const T (&items)[N]) {
        return items[below(N)];
    }

private:
    std::mt19937 gen_;
};

}  // namespace vorex::test
