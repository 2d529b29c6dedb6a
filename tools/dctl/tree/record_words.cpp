/*
 * Puts the raw values of daemon and permission records into words for the reports. Flag names are
 * taken from the library's field maps, product names from its product table and identifier names
 * from its identifier map. daemon_record_fields draws these together with the plain attributes
 * into one ordered list of keys and values. Both flag lists are built on first use and kept, so a
 * later change to a map would not show.
 */
#include "tree/record_words.h"

#include <cstdio>
#include <cstdlib>

#include "checker/element_values.h"
#include "cli/failure.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

// The map ends at the row with a null tag. Only for parse_flags rows is arg taken as a flag bit,
// so rows with another handler must be left out. The names are views of the map's own strings,
// which have to outlive the list.
std::vector<FlagName> map_flags(const field_map_t *map) {
    std::vector<FlagName> v;
    for (const field_map_t *row = map; row->tag; ++row)
        if (row->handler == parse_flags) v.push_back({row->tag, uint32_t(row->arg)});
    return v;
}

}  // namespace

const std::vector<FlagName> &flag_names() {
    static const std::vector<FlagName> names = map_flags(daemon_field_map);
    return names;
}

// Named bits come first, in map order, then the unnamed ones from the lowest up. If the map named
// only 0x1 and 0x4, flags 0x15 would give those two names and then "0x10". Zero gives an empty
// list.
std::vector<std::string> flag_words(uint32_t flags) {
    std::vector<std::string> words;
    uint32_t named = 0;
    for (const FlagName &f : flag_names()) {
        if (flags & f.bit) words.emplace_back(f.name);
        // Gathered whether or not the bit is set, so that after the loop named holds every bit
        // that has an element.
        named |= f.bit;
    }
    // The loop ends when the shift pushes the bit out of the 32-bit word and leaves zero, after 32
    // rounds. This needs an unsigned type.
    for (uint32_t bit = 1; bit; bit <<= 1) {
        if ((flags & bit) && !(named & bit)) {
            // The longest text is "0x80000000", ten characters and the closing null, so 16 is
            // enough.
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%x", bit);
            words.emplace_back(buf);
        }
    }
    return words;
}

// Product id 11 is looked up in byte 1, bit 3. The size test stands before the lookup, so an id
// beyond the bitmap is skipped and not read out of bounds. A product without a name shows as its
// number, and a null bitmap gives the same empty list as one with no bits set.
std::vector<std::string> product_words(const uint8_t *bitmap) {
    std::vector<std::string> words;
    if (!bitmap) return words;
    // The default bitmap holds ids that name no product; only products count.
    for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i)
        if (p->id < DCT_PRODUCT_BITMAP_SIZE * 8 && (bitmap[p->id / 8] & (1u << (p->id % 8))))
            words.push_back(p->name ? p->name : std::to_string(p->id));
    return words;
}

// Unlike flag_words, this drops a bit that no element names.
std::vector<std::string> row_flag_words(uint32_t flags) {
    static const std::vector<FlagName> names = map_flags(require_field_map);
    std::vector<std::string> w;
    for (const FlagName &f : names)
        if (flags & f.bit) w.emplace_back(f.name);
    return w;
}

// The first row with the number wins. daemon_record_fields turns the empty result into a null
// value.
std::string ext_id_name(int32_t id) {
    for (const ext_id_map_t *row = vorex_ext_id_map; row->name; ++row)
        if (row->id == id) return row->name;
    return {};
}


namespace {

// The lines that the process supervisor would be handed, without their ";".
std::vector<std::string> passthru_lines(const dct_t *d) {
    char *text = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&text, &size);
    if (!mem) fail("out of memory");
    dct_print_init_passthru(d, mem, nullptr);
    // The stream settles text and size only when it is flushed or closed, so neither may be read
    // before this call. The buffer then belongs to this function, which frees it once all has its
    // copy.
    std::fclose(mem);
    std::vector<std::string> lines;
    std::string all(text ? text : "", size);
    std::free(text);
    // "a;\nb;\n" gives "a" and "b": the last newline adds no empty line, while an empty line in
    // between is kept. A last line without a newline is kept too, and start then passes the end
    // and stops the loop.
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        // Takes off one semicolon at most.
        if (!line.empty() && line.back() == ';') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The order of the add calls is the order of the output, so a new attribute belongs where it
// should appear.
std::vector<Field> daemon_record_fields(const dct_t *d) {
    std::vector<Field> b;
    auto add = [&](const char *key, Value v) { b.push_back({key, std::move(v)}); };
    std::string ext_name = ext_id_name(dct_ext_id(d));
    add("index", Value::integer(dct_index(d)));
    add("constant", Value::text_or_null(d->dc_constant));
    add("tag", Value::text_or_null(dct_tag(d)));
    add("alias", Value::text_or_null(dct_alias(d)));
    add("description", Value::text_or_null(dct_name(d)));
    add("exec_name", Value::text_or_null(dct_exec_name(d)));
    add("ext_id", Value::integer(dct_ext_id(d)));
    add("ext_id_name", ext_name.empty() ? Value::null() : Value::str(ext_name));
    add("binary", Value::text_or_null(dct_binary(d)));
    add("config", Value::text_or_null(dct_config(d)));
    add("package", Value::text_or_null(dct_package(d)));
    add("pid", Value::integer(dct_pid(d)));
    add("fixed_pid", Value::boolean(dct_is_fixed_pid(d)));
    add("pid_name", Value::text_or_null(dct_pid_name(d)));
    add("tnp_port", Value::integer(dct_tnpport(d)));
    add("flags", Value::words(flag_words(d->dc_flags)));
    // The same flags as one number, beside the names above.
    add("flags_word", Value::hex(d->dc_flags, 8));
    add("products", Value::words(product_words(dct_product_mask(d))));
    add("restart", Value::str(visibility_word(d->dc_restart)));
    add("system_process", Value::str(visibility_word(d->dc_system_process)));
    add("system_process_failover", Value::str(visibility_word(d->dc_system_process_failover)));
    add("init_args", Value::text_or_null(dct_init_args(d)));
    add("dyndb_commit", Value::text_or_null(dct_dyndb_commit(d)));
    add("propagation_commit", Value::text_or_null(dct_propagation_commit(d)));
    add("protocol_mastership", Value::text_or_null(dct_protocol_mastership(d)));
    add("chassis_mastership", Value::text_or_null(dct_chassis_mastership(d)));
    add("gres", Value::text_or_null(dct_gres(d)));
    add("commit_check", Value::text_or_null(dct_commit_check(d)));
    add("init_passthru", Value::lines(passthru_lines(d)));
    add("pid_file", Value::text_or_null(dct_pidfile(d)));
    add("mgmt_socket", Value::text_or_null(dct_mgmt_sock_name(d, 0)));
    // This is the one key that can be absent: it is added only for a daemon with a commit check.
    // The others are there for every record.
    if (dct_commit_check(d))
        add("commit_check_socket", Value::text_or_null(dct_mgmt_sock_name(d, 1)));
    return b;
}

}  // namespace dctl
