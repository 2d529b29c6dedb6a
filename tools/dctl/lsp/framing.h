// The message framing of the language server: "Content-Length" headers, then
// the body. Bytes come from a function so that a test or a fuzzer can hand them
// in. After a refused header the reader passes over its body when the header
// gave one length within the bound, and otherwise looks for the next
// "Content-Length:" in the input: no header makes it hold or wait for more
// than the bound.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace dctl {

enum class Frame {
    kMessage,   // body holds one message
    kTooLarge,  // a message over the bound; length holds its size
    kBadHeader, // a header block without a usable Content-Length
    kEnd,       // the input closed, perhaps in the middle of a message
};

class FrameReader {
  public:
    // read: fills up to n bytes, returns how many; 0 at the end of the input.
    using Source = std::function<size_t(char *buf, size_t n)>;
    FrameReader(Source source, size_t max_body);

    Frame next(std::string &body);
    size_t length() const { return length_; }

  private:
    bool fill();
    // One header line without its line end; false at the end of the input.
    // A line over the bound is cut there and the rest of it passed over.
    bool line(std::string &out, bool &too_long);
    // Passes over the input up to the next "Content-Length:"; false at the end.
    bool resynchronise();
    bool skip(size_t n);

    Source source_;
    size_t max_body_;
    size_t length_ = 0;
    std::string buf_;
    size_t pos_ = 0;
    bool ended_ = false;
    bool lost_ = false;  // the end of the last refused message is not known
};

// "Content-Length: N\r\n\r\n" and the body.
std::string frame(const std::string &body);

}  // namespace dctl
