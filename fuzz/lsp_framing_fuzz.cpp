// The language server's message framing: any bytes, handed in pieces of any
// size, end in messages within the bound and a clean end, never a hang.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "lsp/framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    // The first byte sets the size of the pieces the input arrives in.
    size_t piece = size_t(data[0] % 17) + 1;
    ++data;
    --size;
    size_t at = 0;
    dctl::FrameReader reader(
        [&](char *buf, size_t n) {
            size_t take = std::min({n, piece, size - at});
            for (size_t i = 0; i < take; ++i) buf[i] = char(data[at + i]);
            at += take;
            return take;
        },
        64);
    std::string body;
    for (size_t frames = 0;; ++frames) {
        dctl::Frame f = reader.next(body);
        if (f == dctl::Frame::kEnd) break;
        if (f == dctl::Frame::kMessage && (body.size() != reader.length() || body.size() > 64))
            std::abort();
        if (f != dctl::Frame::kMessage && !body.empty()) std::abort();
        // Every frame takes at least one byte of the input.
        if (frames > size) std::abort();
    }
    if (at != size) std::abort();
    return 0;
}
