// Open-addressed hash tables over the slots of the loaded daemon table, in
// fixed storage: building them allocates nothing, so a load under memory
// pressure is indexed whole or (when it failed) has nothing to index.
#include "daemon/name_index.h"

#include <cstring>

#include "daemon/table_slots.h"

namespace vorex::daemon {

namespace {

constexpr uint32_t kNameBuckets = 1024;  // a tag and an alias per record: at most half full
constexpr uint32_t kIdBuckets = 512;     // an identifier per record: at most half full
static_assert(kNameBuckets >= 4 * DCT_MAX_DAEMONS && kIdBuckets >= 2 * DCT_MAX_DAEMONS);

// A name bucket is 0 when empty; else its low byte is the record's slot + 1,
// bit 8 says whether the name is the record's alias (else its tag), and the
// seven bits above hold more of the name's hash, so that a probe compares
// texts only for a likely match. Small buckets keep the index on few pages,
// which a cold load touches once each.
constexpr uint32_t kSlotBits = 0xFF;
constexpr uint32_t kAliasBit = 0x100;
constexpr uint16_t kNameCheckBits = 0xFE00;
static_assert(DCT_MAX_DAEMONS + 1 <= kSlotBits + 1);

// An identifier bucket: slot + 1 in the low byte, 8 more bits of the hash above.
constexpr uint16_t kIdCheckBits = 0xFF00;

struct Index {
    int32_t slots;  // table_slots() when indexed; zero-initialised, the empty table is indexed
    dct_t *seen[DCT_TABLE_SIZE];  // dct_table when indexed
    uint16_t names[kNameBuckets];
    uint16_t ids[kIdBuckets];
};

Index g_index;

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

uint64_t mix(uint64_t h, uint64_t word) noexcept {
    h = (h ^ word) * kMul;
    return h ^ (h >> 29);
}

uint64_t load_word(const char *p, size_t n) noexcept {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
}

// The first and the last eight bytes (overlapping in a shorter name, or four
// and four, or three single bytes), with the words between them for a longer
// one: two multiplications for most names, nothing read past the name.
uint64_t name_hash(const char *s, size_t n) noexcept {
    uint64_t head = 0, tail = 0;
    if (n >= 8) {
        head = load_word(s, 8);
        tail = load_word(s + n - 8, 8);
        for (size_t i = 8; i + 8 < n; i += 8) head = mix(head, load_word(s + i, 8));
    } else if (n >= 4) {
        head = load_word(s, 4);
        tail = load_word(s + n - 4, 4);
    } else if (n > 0) {
        head = uint64_t(uint8_t(s[0])) | uint64_t(uint8_t(s[n / 2])) << 8 |
               uint64_t(uint8_t(s[n - 1])) << 16;
    }
    return mix(mix(head, n), tail);
}

uint64_t id_hash(int32_t id) noexcept { return uint64_t(uint32_t(id)) * kMul; }

int32_t bucket_slot(uint32_t bucket) noexcept { return int32_t(bucket & kSlotBits) - 1; }

const char *bucket_text(const dct_t *d, uint32_t bucket) noexcept {
    return bucket & kAliasBit ? d->dc_alias : d->dc_tag;
}

bool same_text(const char *text, const char *name) noexcept {
    return text && std::strcmp(text, name) == 0;
}

// Whether slots 0 to last still hold the records indexed. A walk then meets no
// match before the index's candidate at last (or, with the last slot, none at
// all), and the records it reads are the ones that were indexed.
bool unchanged_through(int32_t last) noexcept {
    return std::memcmp(dct_table, g_index.seen, size_t(last + 1) * sizeof(dct_t *)) == 0;
}

// The walk's answer when no indexed record matched.
Indexed none_unless_changed() noexcept {
    return unchanged_through(g_index.slots - 1) ? Indexed{true, nullptr} : Indexed{false, nullptr};
}

// The first bucket from start on whose check bits are check and whose record
// matches, or found(b) for the empty bucket b that ends the probe first. While
// indexing, the records are those of the table.
template <class Bucket, size_t N, class Matches, class Found>
Indexed probe(const Bucket (&buckets)[N], uint32_t start, Bucket check_bits, Bucket check,
              Matches matches, Found found) noexcept {
    static_assert((N & (N - 1)) == 0);
    for (uint32_t b = start & (N - 1);; b = (b + 1) & (N - 1)) {
        const Bucket bucket = buckets[b];
        if (bucket == 0) return found(b);
        if ((bucket & check_bits) != check) continue;
        const int32_t slot = bucket_slot(bucket);
        // A record that a caller took out of the table may be gone: read only one still there.
        if (!unchanged_through(slot)) return {false, nullptr};
        dct_t *d = dct_table[slot];
        if (matches(d, bucket)) return {true, d};
    }
}

template <class Found>
Indexed probe_name(const char *name, Found found) noexcept {
    const uint64_t h = name_hash(name, std::strlen(name));
    const auto check = uint16_t(uint16_t(h >> 32) & kNameCheckBits);
    return probe(
        g_index.names, uint32_t(h), kNameCheckBits, check,
        [name](const dct_t *d, uint32_t bucket) { return same_text(bucket_text(d, bucket), name); },
        [&](uint32_t b) { return found(b, check); });
}

void add_name(int32_t slot, const char *name, uint32_t alias) noexcept {
    if (!name) return;
    // A name that an earlier slot, or this record's tag, carries already keeps that slot.
    (void)probe_name(name, [&](uint32_t b, uint16_t check) {
        g_index.names[b] = uint16_t(check | alias | uint32_t(slot + 1));
        return Indexed{true, nullptr};
    });
}

template <class Found>
Indexed probe_id(int32_t id, Found found) noexcept {
    const uint64_t h = id_hash(id);
    const auto check = uint16_t(uint16_t(h >> 24) & kIdCheckBits);
    return probe(
        g_index.ids, uint32_t(h >> 55), kIdCheckBits, check,
        [id](const dct_t *d, uint32_t) { return d->dc_ext_id == id; },
        [&](uint32_t b) { return found(b, check); });
}

}  // namespace

void index_table() noexcept {
    Index &x = g_index;
    std::memset(x.names, 0, sizeof x.names);
    std::memset(x.ids, 0, sizeof x.ids);
    std::memcpy(x.seen, dct_table, sizeof x.seen);
    const int32_t slots = table_slots();
    // A load admits at most 255 records; a larger table is a caller's, left to
    // the walk (no count of slots matches -1).
    x.slots = slots <= DCT_MAX_DAEMONS ? slots : -1;
    // In walk order, tag before alias: a name keeps the first slot that carries it.
    for (int32_t i = 0; i < x.slots; ++i) {
        const dct_t *d = dct_table[i];
        if (!d) continue;
        add_name(i, d->dc_tag, 0);
        add_name(i, d->dc_alias, kAliasBit);
        (void)probe_id(d->dc_ext_id, [&](uint32_t b, uint16_t check) {
            x.ids[b] = uint16_t(check | uint16_t(i + 1));
            return Indexed{true, nullptr};
        });
    }
}

Indexed indexed_by_name(const char *name) noexcept {
    if (table_slots() != g_index.slots) return {false, nullptr};
    return probe_name(name, [](uint32_t, uint16_t) { return none_unless_changed(); });
}

Indexed indexed_by_ext_id(int32_t id) noexcept {
    if (table_slots() != g_index.slots) return {false, nullptr};
    return probe_id(id, [](uint32_t, uint16_t) { return none_unless_changed(); });
}

}  // namespace vorex::daemon
