// The language server's message framing: any bytes, handed in pieces of any
// size, end in messages within the bound and a clean end, never a hang; and
// whatever came before, the reader finds its way back to the messages that
// follow.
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
    constexpr size_t kBound = 64;
    // A refused header may cost the message after it and a body swallowed
    // within the bound one more or two; the last of eight always comes through.
    const std::string marker = "{\"marker\":1}";
    std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    for (int i = 0; i < 8; ++i) input += dctl::frame(marker);
    size_t at = 0;
    dctl::FrameReader reader(
        [&](char *buf, size_t n) {
            size_t take = std::min({n, piece, input.size() - at});
            input.copy(buf, take, at);
            at += take;
            return take;
        },
        kBound);
    std::string body, last;
    for (size_t frames = 0;; ++frames) {
        dctl::Frame f = reader.next(body);
        if (f == dctl::Frame::kEnd) break;
        if (f == dctl::Frame::kMessage && (body.size() != reader.length() || body.size() > kBound))
            std::abort();
        if (f != dctl::Frame::kMessage && !body.empty()) std::abort();
        // Every frame takes at least one byte of the input.
        if (frames > input.size()) std::abort();
        last = f == dctl::Frame::kMessage ? body : "";
    }
    if (at != input.size()) std::abort();
    if (last != marker) std::abort();
    return 0;
}
