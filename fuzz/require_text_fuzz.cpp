// Permission texts against a loaded table: the fuzzed bytes are the text, and
// the conversions must agree with each other.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace {

// Loads a fixed permission table on the first input, then runs each text through the parsers, the
// grant test and the encoder. The mask one call yields is fed to the next, so a disagreement
// between them traps. The table and install prefix stay in place for the whole process.
void check(bool ok) {
    if (!ok) __builtin_trap();
}

const char kTable[] =
    "<definitions><require-table>"
    "<require-entry><name>admin</name><alias>accounts</alias><help>a</help><view/><configure/>"
    "</require-entry>"
    "<require-entry><name>clear</name><help>c</help></require-entry>"
    "<require-entry><name>flow-tap-operation</name><constant>REQ_FLOW_TAP_OP</constant>"
    "</require-entry>"
    "<require-entry><name>secret</name><alias>keys</alias><constant>REQ_SECRET</constant>"
    "<view/><configure/></require-entry>"
    "<require-entry><name>all</name><view/><configure/></require-entry>"
    "</require-table></definitions>";

// Loaded once per process: a tree of one file below a temporary install root.
void load_table() {
    char root[] = "/tmp/vorex-fuzz-perm-XXXXXX";
    if (!mkdtemp(root)) std::abort();
    const std::string dir = std::string(root) + "/usr/lib/dd";
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) std::abort();
    FILE *f = std::fopen((dir + "/base.dml").c_str(), "wb");
    if (!f) std::abort();
    // The file has to be written and closed, and the prefix set, before require_init looks for
    // definitions.
    std::fputs(kTable, f);
    std::fclose(f);
    path_set_kestova_prefix(root);
    require_init();
    // Five entries give eight rows, since each of the three with configure adds a second one: 5 +
    // 3 = 8.
    check(require_count == 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool loaded = (load_table(), true);
    (void)loaded;
    const std::string text(reinterpret_cast<const char *>(data), size);  // cut at a NUL inside

    // A marker value: on an unmatched name the parser must leave it as it was.
    uint64_t set_mask = 0x5a5a;
    const char *error = require_set_permbits(text.c_str(), &set_mask);
    uint64_t get_mask = 0;
    const char *unmatched = nullptr;
    check(require_get_permbits(text.c_str(), &unmatched, &get_mask) == 1);
    check(!unmatched || (unmatched[0] == ' ' && std::strlen(unmatched) <= 255));
    if (error) {
        check(set_mask == 0x5a5a && std::strlen(error) <= 2047);
        // An unmatched name refuses the text even when the mask asks for no bits.
        check(require_is_set(text.c_str(), 0) == 0);
    } else {
        check(require_is_set(text.c_str(), set_mask) == 1);
        // The two parsers split differently at a newline, so they are compared only without one.
        if (!std::strchr(text.c_str(), '\n')) check(!unmatched && get_mask == set_mask);
    }

    char buf[96];
    // At most 95, so one guard byte or more always follows the room; a first byte of 200 gives 200
    // % 96 = 8. With no room, all 96 bytes must stay untouched.
    const size_t room = size ? data[0] % sizeof buf : 0;
    std::memset(buf, 'Z', sizeof buf);
    check(require_bits_encode(buf, room, get_mask) == buf);
    if (room) check(std::memchr(buf, '\0', room) != nullptr);
    for (size_t i = room; i < sizeof buf; ++i) check(buf[i] == 'Z');
    return 0;
}
