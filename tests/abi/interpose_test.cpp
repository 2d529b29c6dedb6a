// This program defines platform functions itself; the system library must use
// them instead of the stand-ins, since it imports every platform function
// through the dynamic linker.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "vorex/daemon_control.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/path.h"
#include "vorex/platform/product.h"

namespace {

// Plain data only: platform_hooks_init runs in the library's constructor,
// before this program's own initialisers.
const char *g_prefix = "/";
int g_prefix_calls = 0;
uint32_t g_model = 0;
int g_model_calls = 0;
int g_init_calls = 0;
char g_init_provider[32];
const char *g_call_name = nullptr;
platform_hook_arg_t g_call_args[3];
int32_t *g_call_reply = nullptr;

}  // namespace

extern "C" {

const char *path_kestova_prefix(void) {
    ++g_prefix_calls;
    return g_prefix;
}

uint32_t product_model_or_base_model(void) {
    ++g_model_calls;
    return g_model;
}

int32_t platform_hooks_init(const char *provider) {
    ++g_init_calls;
    if (provider) std::strncpy(g_init_provider, provider, sizeof g_init_provider - 1);
    return 0;
}

// Records what reaches it; the stand-in's registry is never asked.
int32_t platform_hook_call(const char *name, platform_hook_arg_t *args, int32_t *reply) {
    g_call_name = name;
    for (size_t i = 0; i < std::size(g_call_args); ++i) {
        g_call_args[i] = args[i];
        if (args[i].type == 0) break;
    }
    g_call_reply = reply;
    if (reply) *reply = 1;
    return 0;
}

}  // extern "C"

namespace {

TEST(Interposition, LoadingTheLibraryInitialisesOurHooksWithProvider) {
    EXPECT_EQ(g_init_calls, 1);
    EXPECT_STREQ(g_init_provider, "provider");
}

TEST(Interposition, FileLocationAsksOurPrefixAtEveryCall) {
    struct Case {
        const char *prefix;
        const char *dir;
        const char *file;
        const char *path;
    };
    constexpr Case kCases[] = {
        {"/", "/usr/lib/dd", "base.dml", "/usr/lib/dd/base.dml"},
        {"/interposed/root", "/usr/lib/dd", "base.dml", "/interposed/root/usr/lib/dd/base.dml"},
        {"/x", "/opt/lib/dd/", "fixed.dml", "/x/opt/lib/dd//fixed.dml"},
        {"/", "/opt/lib/dd/", "a.dml", "/opt/lib/dd//a.dml"},
    };
    // The stand-in's own prefix must not matter.
    path_set_kestova_prefix("/stand-in/prefix");
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.path);
        g_prefix = c.prefix;
        g_prefix_calls = 0;
        char buf[256];
        EXPECT_EQ(dct_find_xml_file(buf, sizeof buf, c.dir, c.file), 0) << "no such file here";
        EXPECT_STREQ(buf, c.path);
        EXPECT_EQ(g_prefix_calls, 1) << "asked once per call, never kept";
    }
    path_set_kestova_prefix(nullptr);
    g_prefix = "/";
}

// vcall packs its arguments and goes through whatever platform_hook_call the
// process has, so a real hook library sees both forms of call.
TEST(Interposition, VcallReachesOurHookCall) {
    auto hook = [](const platform_hook_arg_t *, int32_t *) -> int32_t { return 5; };
    ASSERT_EQ(platform_hook_register("get_daemon_url", hook), 0);
    std::memset(g_call_args, 0xff, sizeof g_call_args);
    char url[1024];
    int32_t reply = 0;
    EXPECT_EQ(platform_hook_vcall("get_daemon_url", 2, PH_ARG_PTR, "url", url, PH_ARG_INT,
                                  "url_size", 1024, &reply),
              0);
    EXPECT_STREQ(g_call_name, "get_daemon_url");
    EXPECT_EQ(g_call_reply, &reply);
    EXPECT_EQ(reply, 1);
    EXPECT_EQ(g_call_args[0].type, uint32_t{PH_ARG_PTR});
    EXPECT_STREQ(g_call_args[0].name, "url");
    EXPECT_EQ(g_call_args[0].value, reinterpret_cast<uintptr_t>(url));
    EXPECT_EQ(g_call_args[1].type, uint32_t{PH_ARG_INT});
    EXPECT_STREQ(g_call_args[1].name, "url_size");
    EXPECT_EQ(g_call_args[1].value, 1024u);
    EXPECT_EQ(g_call_args[2].type, 0u);
    EXPECT_EQ(g_call_args[2].name, nullptr);
    EXPECT_EQ(g_call_args[2].value, 0u);
    EXPECT_EQ(g_call_args[2].zero, 0u);
    platform_hook_clear();
}

// A record made by hand: only its product bitmap matters here.
struct Record {
    dct_t d{};
    std::unique_ptr<uint8_t[]> products{new uint8_t[DCT_PRODUCT_BITMAP_SIZE]()};
    Record() { d.dc_products = products.get(); }
};

TEST(Interposition, ProductSupportAsksOurModelAtEveryTest) {
    Record r;
    r.products[1] = 0x04;   // product 10
    r.products[0] = 0x81;   // products 0 and 7
    r.products[22] = 0x08;  // product 179
    r.products[33] = 0x80;  // product 271, the last bit
    struct Case {
        uint32_t model;
        int32_t result;
    };
    constexpr Case kCases[] = {
        {10, 4}, {11, 0}, {0, 1}, {7, 128}, {8, 0}, {179, 8}, {178, 0}, {271, 128}, {270, 0},
    };
    // The stand-in's model must not matter.
    product_info_set_model(11);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.model);
        g_model = c.model;
        g_model_calls = 0;
        EXPECT_EQ(dct_has_product_support(&r.d), c.result);
        EXPECT_GT(g_model_calls, 0) << "asked anew, never kept";
    }
}

// Model numbers must stay below 272, the bits of a product bitmap; a larger one
// matches no daemon rather than reading past the bitmap.
TEST(Interposition, ProductSupportOfAModelPastTheBitmapIsNone) {
    Record r;
    std::memset(r.products.get(), 0xff, DCT_PRODUCT_BITMAP_SIZE);
    for (uint32_t model : {272u, 273u, 1000u, 65535u, UINT32_MAX}) {
        SCOPED_TRACE(model);
        g_model = model;
        EXPECT_EQ(dct_has_product_support(&r.d), 0);
    }
}

}  // namespace
