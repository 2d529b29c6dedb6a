// dct_print: its exact lines, and its result.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "vorex/daemon_control.h"

using vorex::test::capture_stdout;

TEST(RecordPrint, NullRecord) {
    int result = 0;
    EXPECT_EQ(capture_stdout([&] { result = dct_print(nullptr); }), "Null dct\n");
    EXPECT_EQ(result, 9);
}

TEST(RecordPrint, PrintsTheTenLines) {
    char tag[] = "rtmd", alias[] = "rtm-process", desc[] = "Routing manager",
         binary[] = "/opt/sbin/rtmd", config[] = "/etc/rtmd.conf", package[] = "vorex-routing";
    struct Case {
        const char *name;
        dct_t record;
        const char *out;
    };
    dct_t full = {};
    full.dc_tag = tag;
    full.dc_alias = alias;
    full.dc_description = desc;
    full.dc_ext_id = 71;
    full.dc_binary = binary;
    full.dc_config = config;
    full.dc_pid = -1;
    full.dc_package = package;
    full.dc_flags = 0x400;
    dct_t empty = {};
    const Case cases[] = {
        {"full", full,
         "name rtmd\n  alias:rtm-process\n  name:Routing manager\n  ext-id: 71\n  binary: "
         "/opt/sbin/rtmd\n"
         "  config: /etc/rtmd.conf\n  fixed pid: fixed\n  package: vorex-routing\n  flags: "
         "0x400\n\n"},
        {"empty", empty,
         "name \n  alias:\n  name:\n  ext-id: 0\n  binary: \n  config: \n  fixed pid: no\n  "
         "package: \n  flags: 0\n\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        EXPECT_EQ(capture_stdout([&] { result = dct_print(&c.record); }), c.out);
        EXPECT_EQ(result, 1) << "what the printf of the empty last line returned";
    }
}
