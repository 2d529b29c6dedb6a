// The frames of the reader keep their texts across events. With a tokenizer
// that reuses one buffer for every name and another for every attribute text,
// scribbling over the last before it writes the next, the tables come out as
// with the platform's own, whose texts last until the handle closes.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/table_dumps.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/log.h"
#include "vorex/platform/path.h"
#include "vorex/platform/xml.h"

namespace {

bool g_reuse = false;

// One text at a time: the previous one is overwritten before the next is put in.
class ReusedBuffer {
public:
    void hand_out(char **text) {
        if (!text || !*text) return;
        std::memset(bytes_, '#', held_);
        const size_t n = std::strlen(*text);
        ASSERT_LT(n, sizeof bytes_) << "a text too long for the test's buffer";
        std::memcpy(bytes_, *text, n + 1);
        held_ = n;
        *text = bytes_;
    }

private:
    char bytes_[1 << 20];
    size_t held_ = 0;
};

ReusedBuffer g_names, g_attrs;

}  // namespace

// Takes the platform's place for the libraries.
extern "C" int32_t xml_input_match2(fbuf_t *fb, int32_t flags, int32_t *event, char **name, char **attrs,
                                    int32_t *control, void *reserved) {
    static const auto platform = reinterpret_cast<xml_input_match_t>(dlsym(RTLD_NEXT, "xml_input_match2"));
    const int32_t got = platform(fb, flags, event, name, attrs, control, reserved);
    if (got && g_reuse) {
        g_names.hand_out(name);
        g_attrs.hand_out(attrs);
    }
    return got;
}

namespace {

void quiet(int32_t, const char *) {}

std::string load_sample_tree(bool reuse) {
    return vorex::test::child_reply([reuse] {
        path_set_kestova_prefix(VOREX_SOURCE_DIR "/examples/sysroot");
        logging_set_sink(quiet);
        g_reuse = reuse;
        (void)daemon_control_init();
        require_init();
        return vorex::test::daemon_table_dump() + vorex::test::permission_table_dump();
    }, vorex::test::ChildExit::immediately);
}

}  // namespace

TEST(ReusedTexts, TablesAreThoseOfTextsThatLast) {
    const std::string lasting = load_sample_tree(false);
    ASSERT_NE(lasting.find("dc_tag=\"certd\""), std::string::npos) << lasting.substr(0, 300);
    EXPECT_EQ(load_sample_tree(true), lasting);
}

TEST(ReusedTexts, OnlyThePlatformsOwnTokenizerSaysItsTextsLast) {
    EXPECT_EQ(xml_input_texts_last(&xml_input_match2), 0);
    const auto platform = reinterpret_cast<xml_input_match_t>(dlsym(RTLD_NEXT, "xml_input_match2"));
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(xml_input_texts_last(platform), 1);
    EXPECT_EQ(xml_input_texts_last(nullptr), 0);
}
