// Names of a selected set of daemons: the plain tag list and the sorted list of
// constant names ("DAE_<TAG>"). Neither list touches the heap.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bounded_text.h"
#include "daemon/table_slots.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/bits.h"
#include "vorex/platform/strutil.h"

namespace {

constexpr size_t kNameSize = 1024;  // one constant name, cut to fit with its NUL
constexpr size_t kPoolSize = 8192;  // copies of the names of one call
constexpr size_t kPrintStorage = 256;

using NameBuffer = char[kNameSize];

// "dae_" + tag, upper-cased in place: a hyphen stays a hyphen.
const char *constant_name(const char *tag, NameBuffer &out) noexcept {
    vorex::BoundedText(out, kNameSize).append("dae_").append(tag);
    strupper(out, 1);
    return out;
}

// One selected daemon. The name is its copy in the call's pool; a name that no
// longer fits the pool is null and built again whenever it is needed, so hostile
// tag lengths cost time, never stack.
struct Entry {
    const char *name;
    const char *tag;
};

class NamePool {
  public:
    const char *keep(const char *name) noexcept {
        const size_t len = std::strlen(name) + 1;
        if (len > kPoolSize - used_) return nullptr;
        char *copy = pool_ + used_;
        std::memcpy(copy, name, len);
        used_ += len;
        return copy;
    }

  private:
    char pool_[kPoolSize];
    size_t used_ = 0;
};

const char *entry_name(const Entry &e, NameBuffer &scratch) noexcept {
    return e.name ? e.name : constant_name(e.tag, scratch);
}

// Record at slot i when the selection holds it and it has a name to list.
const dct_t *selected(const bitmap_t *sel, int32_t i) noexcept {
    if (!bitmap_is_set(sel, i)) return nullptr;
    const dct_t *d = dct_table[i];
    return d && d->dc_tag ? d : nullptr;
}

}  // namespace

void daemon_control_names(const bitmap_t *sel, char *buf, size_t size) noexcept {
    if (!buf || size == 0) return;
    (void)daemon_control_init();
    std::memset(buf, 0, size);
    vorex::BoundedText names(buf, size);
    const int32_t slots = vorex::daemon::table_slots();
    for (int32_t i = 0; i < slots; ++i) {
        if (const dct_t *d = selected(sel, i)) names.append(d->dc_tag).append(" ");
    }
}

void daemon_control_store_names_to_sbuf(const bitmap_t *sel, sbuf_t *sb) noexcept {
    (void)daemon_control_init();
    if (!sb) return;
    Entry entries[DCT_TABLE_SIZE] = {};
    size_t count = 0;
    NamePool pool;
    NameBuffer built, left, right;
    const int32_t slots = vorex::daemon::table_slots();
    for (int32_t i = 0; i < slots; ++i) {
        const dct_t *d = selected(sel, i);
        if (!d) continue;
        entries[count++] = {pool.keep(constant_name(d->dc_tag, built)), d->dc_tag};
    }
    // Byte order of the whole names; equal names are equal texts, so the
    // order among them does not show.
    std::sort(entries, entries + count, [&](const Entry &a, const Entry &b) {
        return std::strcmp(entry_name(a, left), entry_name(b, right)) < 0;
    });
    for (size_t i = 0; i < count; ++i) sbuf_append(sb, "%s ", entry_name(entries[i], left));
}

void daemon_control_print_names(const bitmap_t *sel) noexcept {
    alignas(16) char storage[kPrintStorage];
    sbuf_t *sb = nullptr;
    if (sbuf_init_buf(&sb, storage, sizeof storage) != 0) sb = nullptr;
    daemon_control_store_names_to_sbuf(sel, sb);
    if (!sb) return;
    std::printf("%s", sbuf_str(sb));
    sbuf_cleanup(&sb);
}
