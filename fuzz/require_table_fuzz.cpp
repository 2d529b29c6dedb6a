// The permission requirement table loaded from fuzzed bytes: every row through
// the row queries, every name through the lookups and the conversions both
// ways, with the table's invariants checked.
//
// Each input must load a table of its own, but the table loads once per process
// and the library never releases it. Forking per input would cost most of the
// speed, so the target releases the rows of an input itself, through the public
// structures (a control row shares alias and constant with its view row, so each
// text is released once), zeroes require_table, require_count and every exported
// mask, and so leaves the library in its start state: require_count 0 makes the
// next require_init load anew. LeakSanitizer still sees whatever a load loses.
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "fuzz_tree.h"
#include "vorex/daemon_control.h"

namespace {

using vorex::fuzz::null_stream;

uint64_t *const kMasks[] = {
    &REQ_CONFIG_BIT,     &REQ_CONFIG_CONTROL_BIT, &REQ_CONFIGURE_BIT,   &REQ_CONTROL_BIT,
    &REQ_EDIT_BIT,       &REQ_FIELD_BIT,          &REQ_FLOPPY_BIT,      &REQ_FLOW_TAP_OP_BIT,
    &REQ_INTERFACE_BIT,  &REQ_INTERFACE_CONTROL_BIT, &REQ_ROLLBACK_BIT, &REQ_SECRET_BIT,
    &REQ_SECRET_CONTROL_BIT, &REQ_TRACE_BIT,      &REQ_TRACE_CONTROL_BIT, &REQ_VIEW_CONFIG_BIT,
    &REQ_WHEEL_BIT,      &require_all_view,       &require_all_control, &require_op_config,
    &require_all_view_no_secret, &REQ_NONE,       &REQ_ALL_BIT,
};

const char *or_empty(const char *s) { return s ? s : ""; }
uint64_t bit(int32_t i) { return uint64_t(1) << i; }

// A name that the text conversions can read back as itself.
bool plain_name(const char *s) { return std::strpbrk(s, ", \t\n") == nullptr && std::strcmp(s, "all") != 0 && *s; }

void check_rows(int32_t count) {
    VOREX_FUZZ_CHECK(count >= 0 && count <= REQUIRE_MAX);
    VOREX_FUZZ_CHECK(require_max() == count);
    for (int32_t i = count; i < REQUIRE_TABLE_SIZE; ++i) {
        const require_entry_t &r = require_table[i];
        VOREX_FUZZ_CHECK(!r.name && !r.alias && !r.help && !r.constant && r.flags == 0);
    }
    uint64_t view = 0, control = 0, op = 0;
    for (int32_t i = 0; i < count; ++i) {
        const require_entry_t &r = require_table[i];
        std::fprintf(null_stream(), "%s|%s|%s|%s|%u\n", or_empty(r.name), or_empty(r.alias), or_empty(r.help),
                     or_empty(r.constant), r.flags);
        // Every counted row has a name, so the name scan sees every row.
        VOREX_FUZZ_CHECK(r.name != nullptr);
        VOREX_FUZZ_CHECK((r.flags & ~(REQ_FLAG_VIEW | REQ_FLAG_CONFIGURE | REQ_FLAG_UI_HIDDEN)) == 0);
        VOREX_FUZZ_CHECK(require_find_number(i) == &r && require_name(i) == r.name && require_help(i) == r.help);
        const int32_t found = require_name_to_index(r.name);
        VOREX_FUZZ_CHECK(found >= 0 && found <= i);
        if (r.alias) VOREX_FUZZ_CHECK(require_name_to_index(r.alias) >= 0);
        if (r.flags & REQ_FLAG_VIEW) view |= bit(i);
        if (r.flags & REQ_FLAG_CONFIGURE) control |= bit(i);
        if (!(r.flags & (REQ_FLAG_VIEW | REQ_FLAG_CONFIGURE))) op |= bit(i);
    }
    VOREX_FUZZ_CHECK(require_all_view == view && require_all_control == control && require_op_config == op);
    VOREX_FUZZ_CHECK(REQ_ALL_BIT == ~REQ_FLOW_TAP_OP_BIT && REQ_NONE == 0);
    VOREX_FUZZ_CHECK(require_all_view_no_secret == (require_all_view & ~REQ_SECRET_BIT));
    for (int32_t n : {-1, count, count + 1, INT32_MIN, INT32_MAX})
        VOREX_FUZZ_CHECK(!require_find_number(n) && !require_name(n) && !require_help(n));
    VOREX_FUZZ_CHECK(require_all_control_index == require_name_to_index("all-control"));
    // A bound mask names one loaded row or none.
    const uint64_t loaded = count == 64 ? ~uint64_t(0) : bit(count) - 1;
    for (uint64_t *m : kMasks) {
        if (m == &require_all_view) break;  // the aggregates follow the bound masks
        VOREX_FUZZ_CHECK(std::popcount(*m) <= 1 && (*m & ~loaded) == 0);
    }
}

void check_conversions(int32_t count) {
    // The whole table by name, joined by each separator, and each row alone.
    std::string joined;
    uint64_t readable = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char *name = require_table[i].name;
        char one[256];
        require_bits_encode(one, sizeof one, bit(i));
        VOREX_FUZZ_CHECK(std::strlen(one) < sizeof one);
        if (!plain_name(name) || require_name_to_index(name) != i) continue;
        readable |= bit(i);
        joined += joined.empty() ? "" : ",";
        joined += name;
    }
    if (!joined.empty()) {
        uint64_t mask = 0;
        VOREX_FUZZ_CHECK(require_set_permbits(joined.c_str(), &mask) == nullptr && mask == readable);
        const char *unmatched = "x";
        VOREX_FUZZ_CHECK(require_get_permbits(joined.c_str(), &unmatched, &mask) == 1);
        VOREX_FUZZ_CHECK(unmatched == nullptr && mask == readable);
        VOREX_FUZZ_CHECK(require_is_set(joined.c_str(), readable) == 1);
    }
    uint64_t mask = 0;
    VOREX_FUZZ_CHECK(require_set_permbits("all", &mask) == nullptr && mask == REQ_ALL_BIT);
    VOREX_FUZZ_CHECK(require_is_set(nullptr, 0) == 0);

    // Mask to names: the full text, and every buffer size holds a prefix of it.
    const uint64_t every = count == 64 ? ~uint64_t(0) : bit(count) - 1;
    static char full[1 << 20];  // names come from one input of at most a few hundred KB
    require_bits_encode(full, sizeof full, ~uint64_t(0));
    const size_t length = count ? std::strlen(full) : 0;
    for (size_t size : {size_t(1), size_t(2), size_t(17), size_t(255), size_t(4096)}) {
        char *buf = static_cast<char *>(std::malloc(size));
        if (!buf) std::abort();
        std::memset(buf, 'z', size);
        buf[0] = '\0';
        require_bits_encode(buf, size, every);
        const size_t got = std::strlen(buf);
        VOREX_FUZZ_CHECK(got < size);
        VOREX_FUZZ_CHECK(got == (length < size - 1 ? length : size - 1) && std::memcmp(buf, full, got) == 0);
        std::free(buf);
    }
}

// Back to the start state, through the public structures only.
void release_table() {
    std::set<char *> texts;
    for (require_entry_t &r : require_table) {
        for (char *t : {r.name, r.alias, r.help, r.constant})
            if (t) texts.insert(t);
        r = require_entry_t{};
    }
    for (char *t : texts) std::free(t);
    require_count = 0;
    for (uint64_t *m : kMasks) *m = 0;
    require_all_control_index = -1;
}

vorex::fuzz::DefinitionTree *g_tree = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_tree = new vorex::fuzz::DefinitionTree();
    std::atexit([] { delete g_tree; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    g_tree->write(data, size);
    require_init();
    const int32_t count = require_count;
    check_rows(count);
    check_conversions(count);
    // Loaded (or found empty) once: a second call changes nothing.
    require_init();
    VOREX_FUZZ_CHECK(require_count == count);
    release_table();
    return 0;
}
