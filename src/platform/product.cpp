#include "vorex/platform/product.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "c_text.h"

namespace {

// The products of our own system. The id is also the model number. 0, 1 and 179
// are the lab and virtual platforms, on which definitions that name their
// products mark those daemons optional.
// clang-format off
constexpr product_info_t kBuiltinProducts[] = {
    /* id   name            description                          */
    {   0, "vx-generic",   "Vorex generic platform"             },
    {   1, "vx-sim",       "Vorex virtual simulator"            },
    {   2, "vx100",        "VX100 branch router"                },
    {   3, "vx120",        "VX120 branch router"                },
    {   4, "vx200",        "VX200 access router"                },
    {   5, "vx240",        "VX240 access router"                },
    {  10, "vx480",        "VX480 aggregation router"           },
    {  11, "vx960",        "VX960 aggregation router"           },
    {  20, "vx2000",       "VX2000 edge router"                 },
    {  21, "vx4000",       "VX4000 edge router"                 },
    {  40, "vx8000",       "VX8000 core router"                 },
    {  41, "vx8000-lcc",   "VX8000 line-card chassis"           },
    {  42, "vx8000-sfc",   "VX8000 switch-fabric chassis"       },
    {  60, "vs24",         "VS24 data-center switch"            },
    {  61, "vs48",         "VS48 data-center switch"            },
    {  62, "vs-fabric",    "VS fabric director"                 },
    {  80, "vf300",        "VF300 services gateway"             },
    {  81, "vf600",        "VF600 services gateway"             },
    { 179, "vx-lab",       "Vorex lab platform"                 },
    { 200, "vx-cloud",     "Vorex cloud instance"               },
    { 266, "vx-edge-vm",   "Vorex edge virtual machine"         },
};
// clang-format on

// The built-in names and descriptions by a hash of their bytes, in an
// open-addressed table filled in row order (each row's name, then its
// description): a probe meets equal texts in that order, so a lookup finds the
// row that the walk of the table would. Each slot is a row index plus one.
constexpr uint32_t text_hash(const char *text) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (; *text; ++text) h = (h ^ static_cast<unsigned char>(*text)) * 16777619u;
    return h;
}

constexpr size_t kTextSlots = 128;
static_assert(kTextSlots >= 3 * std::size(kBuiltinProducts), "the table stays sparse");

constexpr auto kBuiltinTexts = [] {
    std::array<uint8_t, kTextSlots> slots{};
    for (size_t i = 0; i < std::size(kBuiltinProducts); ++i) {
        for (const char *text : {kBuiltinProducts[i].name, kBuiltinProducts[i].desc}) {
            size_t at = text_hash(text) % kTextSlots;
            while (slots[at]) at = (at + 1) % kTextSlots;
            slots[at] = uint8_t(i + 1);
        }
    }
    return slots;
}();
static_assert(std::size(kBuiltinProducts) < 255);

constexpr uint32_t kDefaultModel = 10;  // vx480

uint32_t g_model = kDefaultModel;
std::vector<product_info_t> *g_custom = nullptr;  // null: the built-in table
std::vector<char *> *g_custom_texts = nullptr;

size_t table_size() { return g_custom ? g_custom->size() : std::size(kBuiltinProducts); }
const product_info_t &table_row(size_t i) { return g_custom ? (*g_custom)[i] : kBuiltinProducts[i]; }

// Names and descriptions are short and most differ from a query within their
// first bytes, so a byte loop is cheaper than a call.
bool equal(const char *a, const char *b) {
    if (!a || !b) return false;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

void drop_custom() {
    if (g_custom_texts)
        for (char *t : *g_custom_texts) std::free(t);
    delete g_custom_texts;
    delete g_custom;
    g_custom_texts = nullptr;
    g_custom = nullptr;
}

char *copy_text(const char *s, std::vector<char *> &owned) {
    if (!s) return nullptr;
    char *c = strdup(s);
    if (!c) throw std::bad_alloc();
    owned.push_back(c);
    return c;
}

}  // namespace

uint32_t product_model_or_base_model(void) { return g_model; }

const product_info_t *product_info_by_name_or_desc(const char *name) {
    if (!name) return nullptr;
    if (!g_custom) {
        for (size_t at = text_hash(name) % kTextSlots; kBuiltinTexts[at]; at = (at + 1) % kTextSlots) {
            const product_info_t &row = kBuiltinProducts[kBuiltinTexts[at] - 1];
            if (equal(row.name, name) || equal(row.desc, name)) return &row;
        }
        return nullptr;
    }
    const product_info_t *rows = g_custom->data();
    const product_info_t *end = rows + table_size();
    for (const product_info_t *row = rows; row != end; ++row)
        if (equal(row->name, name) || equal(row->desc, name)) return row;
    return nullptr;
}

void product_info_set_model(uint32_t model) { g_model = model; }

void product_info_set_table(const product_info_t *rows, size_t n) {
    drop_custom();
    if (!rows || n == 0) return;
    std::vector<char *> texts;
    const bool made = vorex::guarded(false, [&] {
        auto table = std::make_unique<std::vector<product_info_t>>();
        table->reserve(n);
        for (size_t i = 0; i < n; ++i)
            table->push_back({rows[i].id, copy_text(rows[i].name, texts), copy_text(rows[i].desc, texts)});
        auto owned = std::make_unique<std::vector<char *>>(std::move(texts));
        g_custom = table.release();
        g_custom_texts = owned.release();
        return true;
    });
    // Without memory the built-in table stays in force.
    if (!made)
        for (char *t : texts) std::free(t);
}

const product_info_t *product_info_at(size_t i) {
    return i < table_size() ? &table_row(i) : nullptr;
}
