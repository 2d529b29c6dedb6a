// dctl --version prints the library's build-identification record.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "dctl_run.h"
#include "vorex/daemon_control.h"

namespace {

TEST(Version, RecordHoldsVersionRevisionAndDate) {
    const daemon_control_build_t &b = daemon_control_build_info;
    ASSERT_NE(b.version, nullptr);
    ASSERT_NE(b.revision, nullptr);
    ASSERT_NE(b.date, nullptr);
    EXPECT_STREQ(b.version, "1.0.0");
    EXPECT_TRUE(std::regex_match(b.revision, std::regex("[0-9a-f]{4,40}|unknown"))) << b.revision;
    EXPECT_TRUE(
        std::regex_match(b.date, std::regex("[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])")))
        << b.date;
}

TEST(Version, DctlPrintsTheRecord) {
    const daemon_control_build_t &b = daemon_control_build_info;
    dctl::test::Run run = dctl::test::run_dctl({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string("dctl 1.0.0 (library ") + b.version + ", revision " +
                           b.revision + ", built " + b.date + ")\n");
}

}  // namespace
