// Problems that dctl check reports, each at a place in a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dctl {

struct Place {
    std::string file;
    uint32_t line = 0;    // 1-based; 0 when the file could not be read at all
    uint32_t column = 0;  // 1-based, in bytes
};

std::string place_text(const Place &p);  // "file:line:column", or "file" without a line

struct Diagnostic {
    Place place;
    bool error = true;  // false: a warning
    std::string message;
};

class Diagnostics {
  public:
    void error(const Place &p, std::string message) {
        list_.push_back({p, true, std::move(message)});
    }
    void warning(const Place &p, std::string message) {
        list_.push_back({p, false, std::move(message)});
    }
    const std::vector<Diagnostic> &list() const { return list_; }
    size_t errors() const;
    size_t warnings() const { return list_.size() - errors(); }
    // Puts the problems from index first on in the order of their places (one file's).
    void sort_from(size_t first);

  private:
    std::vector<Diagnostic> list_;
};

// A name in a message: quoted, control bytes escaped, cut when it is long.
std::string quoted(std::string_view name);
// An element in a message, "<tag>" ("</tag>" with slash "/"), escaped and cut likewise.
std::string tag_text(std::string_view tag, std::string_view slash = "");

}  // namespace dctl
