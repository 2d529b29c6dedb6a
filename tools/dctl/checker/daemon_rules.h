// The rules for the daemon-table section: what admission would drop, refuse,
// derive or find twice, across the files of one load.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/diagnostics.h"
#include "checker/element_values.h"
#include "checker/element_walk.h"

namespace dctl {

// One <init-passthru> group of an entry: the library drops it from the record
// when it names products and the running product is not among them.
struct PassthruGroup {
    Place place;
    bool names_products = false;
    std::vector<std::string> products_named;
    std::bitset<DCT_PRODUCT_BITMAP_SIZE * 8> products;
    std::vector<std::string> lines;
    // Dropped for the running product: the library prunes each time a group of
    // the entry closes, and when the entry closes.
    bool dropped = false;
};

// One daemon-entry with a tag, as read: where, and on which products admission takes it.
struct DaemonDefinition {
    static constexpr size_t kProductIds = DCT_PRODUCT_BITMAP_SIZE * 8;
    std::string tag;
    Place place;           // of its <name>
    Place entry;           // of its <daemon-entry>
    std::string constant;  // reserved constant, empty when none
    bool names_products = false;
    std::vector<std::string> products_named;    // as written, known or not
    std::vector<std::string> products_unknown;  // those the product service does not know
    std::bitset<kProductIds> products;          // where admission takes it
    // The per-file defaults in force when the entry ends: element name and value.
    std::vector<std::pair<std::string, Named>> defaults;
    std::vector<PassthruGroup> groups;
    bool admits(uint32_t model) const { return model < kProductIds && products.test(model); }
};

class DaemonRules {
  public:
    // ask_library: find out from the library which daemon constants it reserves.
    DaemonRules(Diagnostics &diags, bool ask_library);

    void begin_file();
    void element_open(const Element &e, const std::vector<Element> &stack);
    void element_close(const Element &e, const std::vector<Element> &stack);

    // Every entry with a tag, admitted or not, in load order.
    const std::vector<DaemonDefinition> &all_definitions() const { return defined_; }
    // Where the library logs an insist line, in load order: a group, init line
    // or init product of the daemon table that no entry holds.
    const std::vector<Place> &insist_places() const { return insists_; }

  private:
    static constexpr size_t kProductIds = DCT_PRODUCT_BITMAP_SIZE * 8;
    using ProductSet = std::bitset<kProductIds>;

    struct Entry {  // a daemon-entry being read
        Place place;
        size_t depth = 0;
        std::optional<Named> tag, alias, constant, ext_id;
        bool has_products = false;
        bool ext_id_unread = false;  // neither a map name nor a number
        ProductSet products;
        std::vector<std::string> named, unknown;  // product names as written
        std::vector<PassthruGroup> groups;        // the last not dropped is the one open lines go to
        std::vector<Holder> holders;
    };

    struct Daemon {  // an entry that admission takes on some product
        Named tag;
        Named alias;  // placed at the entry when derived
        bool alias_derived = false;
        int32_t ext_id = 0;
        Place ext_id_place;  // of the element, or of the entry when the id is derived
        std::optional<Named> constant;
        ProductSet products;
    };

    // Product names of a list as written, those the product service does not
    // know, and the set of the known ones.
    struct ProductList {
        ProductSet set;
        std::vector<std::string> named, unknown;
    };

    std::string value(Entry &d, const Element &e, field_handler_t handler);
    void group_member(Entry &d, const Element &e);
    void drop_groups(Entry &d) const;
    void check_list_name(const Named &n, const char *what);
    int32_t visibility(const Element &e);  // what the library reads it as
    void number(const Element &e, const std::string &text);
    void file_default(const Element &e, size_t which);
    void report_holder(Entry &d, const Element &e, field_handler_t handler, bool known);
    bool known(std::string_view tag, field_handler_t handler) const;
    bool reads_attributes(field_handler_t handler) const;
    ProductList product_list(const std::string &text, const Place &at);
    bool check_ext_id(const std::string &value, const Place &at);  // false: read as 0
    void close_entry(const Entry &d);
    void check_reserved(const Named &constant);
    void check_names(const Daemon &n);
    void admit(Daemon n);
    void count(const Daemon &n, const Place &at);
    std::string product_label(const ProductSet &set) const;

    Diagnostics &diags_;
    const bool ask_library_;
    const std::vector<std::string_view> tags_, products_, ext_ids_;
    const field_handler_t visibility_handler_;  // of the elements read as an attribute word
    const uint32_t model_;                      // the running product, which groups are kept for
    std::vector<Entry> open_;           // entries of the file being read, innermost last
    std::vector<Place> holding_;        // of the elements outside every entry that hold elements
    std::vector<Place> insists_;
    std::optional<Place> first_entry_;  // of the file being read
    std::vector<std::optional<Named>> defaults_;  // the file's, one per file_default_tags()
    std::vector<Daemon> admitted_;      // every file read so far
    // Indexes of admitted_, in admission order: by tag and alias, external id, constant.
    std::unordered_map<std::string, std::vector<size_t>> by_name_, by_constant_;
    std::unordered_map<int32_t, std::vector<size_t>> by_ext_id_;
    std::vector<DaemonDefinition> defined_;
    size_t per_product_[kProductIds] = {};
    bool full_reported_ = false;
};

}  // namespace dctl
