// Problems that dctl check reports, each at a place in a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/diagnostic_kinds.h"

namespace dctl {

struct Place {
    std::string file;
    uint32_t line = 0;    // 1-based; 0 when the file could not be read at all
    uint32_t column = 0;  // 1-based, in bytes
    bool operator==(const Place &) const = default;
};

std::string place_text(const Place &p);  // "file:line:column", or "file" without a line
// A path as printed: runs of "/" as one (the same file to the system).
std::string display_path(std::string_view path);

enum class Severity { kError, kWarning, kNote };

// What a problem does to the tables, for the commands that show them.
enum class Damage {
    kNone,
    kCut,         // the library stops reading the file here
    kUnreadable,  // not a file that check can read; the message says what the library does with it
    kClash,       // a daemon tag defined again; subject is the tag, related the kept one
};

// The edit that mends a problem (a did-you-mean, a path as it is meant, a
// stray word taken out): the word written, the word meant (empty: none), and
// where the word stands from the problem's place on.
struct Fix {
    enum class Where {
        kTagName,    // the name of the element opened at the place, and of its closing tag
        kAttribute,  // a word of the attributes of the tag at the place
        kText,       // a word of the text after the tag at the place
    };
    Where where = Where::kText;
    std::string written;
    std::string meant;
};

struct Diagnostic {
    Place place;
    Severity severity = Severity::kError;
    std::string message;
    Damage damage = Damage::kNone;
    std::string subject;
    Place related;
    Kind kind = Kind::kMalformedXml;
    std::optional<Fix> fix;  // the edit that mends it, when dctl knows one
};

std::string_view severity_word(Severity s);  // "error", "warning", "note"

class Diagnostics {
  public:
    Diagnostic &error(Kind k, const Place &p, std::string message) {
        return add(k, p, Severity::kError, std::move(message));
    }
    Diagnostic &warning(Kind k, const Place &p, std::string message) {
        return add(k, p, Severity::kWarning, std::move(message));
    }
    Diagnostic &note(Kind k, const Place &p, std::string message) {
        return add(k, p, Severity::kNote, std::move(message));
    }
    // An error after which the library reads no more of the file.
    void cut(Kind k, const Place &p, std::string message) {
        error(k, p, std::move(message)).damage = Damage::kCut;
    }
    // One reported elsewhere, as it stands.
    void keep(Diagnostic d) { list_.push_back(std::move(d)); }
    const std::vector<Diagnostic> &list() const { return list_; }
    size_t errors() const { return count(Severity::kError); }
    size_t warnings() const { return count(Severity::kWarning); }
    // Puts the problems from index first on in the order of their places (one file's).
    void sort_from(size_t first);

  private:
    Diagnostic &add(Kind k, const Place &p, Severity s, std::string message) {
        list_.push_back({p, s, std::move(message), Damage::kNone, {}, {}, k, {}});
        return list_.back();
    }
    size_t count(Severity s) const;

    std::vector<Diagnostic> list_;
};

// A name in a message: quoted, control bytes escaped, cut when it is long.
std::string quoted(std::string_view name);
// An element in a message, "<tag>" ("</tag>" with slash "/"), escaped and cut likewise.
std::string tag_text(std::string_view tag, std::string_view slash = "");

}  // namespace dctl
