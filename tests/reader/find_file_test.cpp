// Locating definition files below the install prefix, and the directory list.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

TEST(FindXmlFile, PrefixRootCountsAsEmpty) {
    char buf[1024];
    path_set_kestova_prefix("/");
    EXPECT_EQ(dct_find_xml_file(buf, sizeof buf, "/usr/lib/dd", "base.dml"), 0);
    EXPECT_STREQ(buf, "/usr/lib/dd/base.dml");
    EXPECT_EQ(dct_find_xml_file(buf, sizeof buf, "/opt/lib/dd/", "x.dml"), 0);
    EXPECT_STREQ(buf, "/opt/lib/dd//x.dml") << "nothing folds the two slashes";
}

TEST(FindXmlFile, OtherPrefixGoesInFront) {
    vorex::test::TempTree tree;
    tree.write("usr/lib/dd/base.dml", "<definitions/>");
    path_set_kestova_prefix(tree.root().c_str());
    char buf[1024];
    EXPECT_EQ(dct_find_xml_file(buf, sizeof buf, "/usr/lib/dd", "base.dml"), 1);
    EXPECT_EQ(std::string(buf), tree.root() + "/usr/lib/dd/base.dml");
    EXPECT_EQ(dct_find_xml_file(buf, sizeof buf, "/usr/lib/dd", "fixed.dml"), 0);
    EXPECT_EQ(std::string(buf), tree.root() + "/usr/lib/dd/fixed.dml") << "the path stays in the buffer";
    char small[8];
    EXPECT_EQ(dct_find_xml_file(small, sizeof small, "/usr/lib/dd", "base.dml"), 0);
    EXPECT_EQ(std::string(small), (tree.root() + "/usr/lib/dd/base.dml").substr(0, 7)) << "cut to the buffer";
    path_set_kestova_prefix(nullptr);
}

TEST(LibPath, OverrideDirectoryIsACopyOwnedByTheList) {
    EXPECT_STREQ(parse_xml_lib_path[0], "/usr/lib/dd");
    EXPECT_STREQ(parse_xml_lib_path[1], "/opt/lib/dd/");
    EXPECT_EQ(parse_xml_lib_path[2], nullptr);
    EXPECT_EQ(parse_xml_lib_path[3], nullptr);
    std::string dir = "/var/dd";
    const char *copy = dct_set_daemon_control_path(dir.c_str());
    EXPECT_STREQ(copy, "/var/dd");
    EXPECT_NE(copy, dir.c_str());
    EXPECT_EQ(parse_xml_lib_path[2], copy);
    EXPECT_STREQ(dct_set_daemon_control_path("/other"), "/other");
    EXPECT_STREQ(parse_xml_lib_path[2], "/other");
    EXPECT_EQ(parse_xml_lib_path[3], nullptr);
}
