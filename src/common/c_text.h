// Texts at the C edge: malloc'ed copies that records own, and the guard that
// keeps exceptions inside the library.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace vorex {

struct FreeDeleter {
    void operator()(void *p) const noexcept { std::free(p); }
};

// Owns a malloc'ed text until a record takes it with release().
using CText = std::unique_ptr<char, FreeDeleter>;

// One allocation holding a followed by b, NUL-terminated; null without memory.
inline char *joined_text(std::string_view a, std::string_view b) noexcept {
    char *p = static_cast<char *>(std::malloc(a.size() + b.size() + 1));
    if (!p) return nullptr;
    if (!a.empty()) std::memcpy(p, a.data(), a.size());
    if (!b.empty()) std::memcpy(p + a.size(), b.data(), b.size());
    p[a.size() + b.size()] = '\0';
    return p;
}

// One allocation: a NUL-terminated copy of s, or null without memory.
inline char *dup_text(std::string_view s) noexcept { return joined_text(s, {}); }

// A copy of a text to cut up in place, in its own bytes when it is short (most
// are: one value of a definition file), else on the heap; null without memory.
class ScratchText {
  public:
    explicit ScratchText(const char *text) noexcept {
        const size_t n = std::strlen(text);
        if (n < sizeof small_) {
            std::memcpy(small_, text, n + 1);
            text_ = small_;
        } else {
            heap_.reset(dup_text({text, n}));
            text_ = heap_.get();
        }
    }
    ScratchText(const ScratchText &) = delete;
    ScratchText &operator=(const ScratchText &) = delete;

    char *get() const noexcept { return text_; }
    explicit operator bool() const noexcept { return text_ != nullptr; }

  private:
    char small_[256];
    CText heap_;
    char *text_;
};

// The one guard at the C edge: runs body; an exception becomes the failure
// value (or just ends a body without result), so none crosses into a caller.
template <class R, class F>
R guarded(R failure, F &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

template <class F>
void guarded(F &&body) noexcept {
    (void)guarded(false, [&] {
        body();
        return true;
    });
}

}  // namespace vorex
