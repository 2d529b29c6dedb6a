// The rules for the require-table section: rows the loader drops or cannot
// place, names that hide each other, constants that bind the wrong rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "checker/diagnostics.h"
#include "checker/element_values.h"
#include "checker/element_walk.h"

namespace dctl {

class RequireRules {
  public:
    explicit RequireRules(Diagnostics &diags);

    void begin_file() {
        stopped_ = false;
        open_.clear();
        holding_.clear();
    }
    void element_open(const Element &e, const std::vector<Element> &stack);
    void element_close(const Element &e, const std::vector<Element> &stack);

    // The name of each row the loader fills, with the place of its <name>, in row order.
    std::vector<Named> row_names() const;

  private:
    struct Entry {  // a require-entry being read
        Place place;
        size_t depth = 0;
        std::optional<Named> name, alias, help, constant;
        bool configure = false;
        std::vector<Holder> holders;
    };

    struct RowName {  // a name or alias that the lookups find at a row
        std::string value;
        Place place;
        int row;
        const char *kind;  // "name", "alias"
    };

    std::string value(Entry &r, const Element &e, field_handler_t handler);
    void outside_entries(const Element &e, const std::vector<Element> &stack);
    void check_selectable(const Named &n, const char *what);
    void close_entry(const Entry &r);
    void claim(const std::string &value, const Place &at, int row, const char *what);
    void check_constant(const Entry &r);

    Diagnostics &diags_;
    const std::vector<std::string_view> tags_;
    std::vector<Entry> open_;  // at most one: an entry inside an entry is none of its own
    std::vector<Place> holding_;  // of the elements outside every entry that hold elements
    bool stopped_ = false;     // the table is full: the loader reads no more of this file
    int rows_ = 0;             // rows filled by the files read so far
    std::vector<RowName> names_;
    std::vector<Named> constants_;
};

// The well-known permission constants, in the table's order.
std::vector<std::string_view> permission_constant_names();

}  // namespace dctl
