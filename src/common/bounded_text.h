// Building a text in a fixed buffer, cutting what does not fit as snprintf
// would, without the format machinery (the loaders build texts per file and
// per record).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace vorex {

// The buffer holds a terminated text at every step; size is at least 1.
class BoundedText {
  public:
    BoundedText(char *buf, size_t size) noexcept : buf_(buf), size_(size) { buf_[0] = '\0'; }

    BoundedText &append(std::string_view s) noexcept {
        const size_t n = std::min(s.size(), size_ - 1 - length_);
        std::memcpy(buf_ + length_, s.data(), n);
        length_ += n;
        buf_[length_] = '\0';
        return *this;
    }

    void drop_last_if(char c) noexcept {
        if (length_ > 0 && buf_[length_ - 1] == c) buf_[--length_] = '\0';
    }

    bool empty() const noexcept { return length_ == 0; }
    bool full() const noexcept { return length_ + 1 >= size_; }

  private:
    char *buf_;
    size_t size_;
    size_t length_ = 0;
};

}  // namespace vorex
