// Which definition files a load reads, and in which order: the table's slots
// show it, one daemon per file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "daemon_tree.h"
#include "vorex/platform/hook.h"

using namespace vorex::test;

namespace {

using Tags = std::vector<std::string>;

void write_file(const TempTree &tree, std::string_view dir, std::string_view name,
                std::string_view tag) {
    tree.write(std::string(dir) + std::string(name), definitions(named(tag)));
}

}  // namespace

TEST(Discovery, BaseThenFixedThenTheOthers) {
    in_child([] {
        TempTree tree;
        write_file(tree, kFirstDir, "base.dml", "base1d");
        write_file(tree, kSecondDir, "base.dml", "base2d");
        write_file(tree, kSecondDir, "fixed.dml", "fixed2d");
        write_file(tree, kFirstDir, "routing.dml", "rtmd");
        write_file(tree, kSecondDir, "security.dml", "acsd");
        load(tree);
        EXPECT_EQ(loaded_tags(), (Tags{"base1d", "fixed2d", "rtmd", "acsd"}))
            << "one base.dml, never read again among the others";
    });
}

TEST(Discovery, FixedOfTheFirstDirectoryOnly) {
    in_child([] {
        TempTree tree;
        write_file(tree, kFirstDir, "fixed.dml", "fixed1d");
        write_file(tree, kSecondDir, "fixed.dml", "fixed2d");
        write_file(tree, kSecondDir, "base.dml", "base2d");
        load(tree);
        EXPECT_EQ(loaded_tags(), (Tags{"base2d", "fixed1d"}));
    });
}

TEST(Discovery, NameFiltering) {
    in_child([] {
        TempTree tree;
        write_file(tree, kFirstDir, ".x.dml", "hiddend");
        write_file(tree, kFirstDir, "a.DML", "upperd");
        write_file(tree, kFirstDir, "a.dml~", "backupd");
        write_file(tree, kFirstDir, "a.dml.orig", "origd");
        write_file(tree, kFirstDir, "notes.txt", "notesd");
        write_file(tree, kFirstDir, "a.dml", "ad");
        tree.mkdir(std::string(kFirstDir) + "sub.dml");
        load(tree);
        EXPECT_EQ(loaded_tags(), (Tags{"ad"}));
    });
}

TEST(Discovery, AFifoAmongTheFilesDoesNotStopTheLoad) {
    in_child([] {
        TempTree tree;
        write_file(tree, kFirstDir, "a.dml", "ad");
        write_file(tree, kSecondDir, "base.dml", "based");
        ASSERT_EQ(mkfifo(tree.path(std::string(kFirstDir) + "pipe.dml").c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(tree.path(std::string(kFirstDir) + "fixed.dml").c_str(), 0600), 0);
        alarm(10);
        load(tree);
        alarm(0);
        EXPECT_EQ(loaded_tags(), (Tags{"based", "ad"}));
    });
}

TEST(Discovery, OtherFilesInDirectoryOrderPerDirectory) {
    in_child([] {
        TempTree tree;
        for (const char *name : {"m.dml", "b.dml", "z.dml"})
            write_file(tree, kFirstDir, name, std::string(name, 1) + "1d");
        for (const char *name : {"c.dml", "a.dml"})
            write_file(tree, kSecondDir, name, std::string(name, 1) + "2d");
        load(tree);
        Tags tags = loaded_tags();
        ASSERT_EQ(tags.size(), 5u);
        // The first directory's files all come before the second's, in whatever
        // order each directory lists them.
        Tags first(tags.begin(), tags.begin() + 3), second(tags.begin() + 3, tags.end());
        std::sort(first.begin(), first.end());
        std::sort(second.begin(), second.end());
        EXPECT_EQ(first, (Tags{"b1d", "m1d", "z1d"}));
        EXPECT_EQ(second, (Tags{"a2d", "c2d"}));
    });
}

TEST(Discovery, OverrideDirectoryComesLast) {
    in_child([] {
        TempTree tree;
        write_file(tree, "etc/dd/", "base.dml", "override_based");
        write_file(tree, "etc/dd/", "extra.dml", "extrad");
        write_file(tree, kSecondDir, "other.dml", "otherd");
        install(tree);
        ASSERT_NE(dct_set_daemon_control_path("/etc/dd"), nullptr);
        daemon_control_init();
        EXPECT_EQ(loaded_tags(), (Tags{"override_based", "otherd", "extrad"}));
    });
}

TEST(Discovery, DirectoriesSetInTheListByHand) {
    // The list is exported: a caller may fill its last entries itself, and the
    // override call then must not release texts that are not its own copies.
    in_child([] {
        TempTree tree;
        write_file(tree, "etc/dd/", "extra.dml", "extrad");
        write_file(tree, "srv/dd/", "more.dml", "mored");
        install(tree);
        parse_xml_lib_path[2] = "/etc/dd";
        parse_xml_lib_path[3] = "/srv/dd";
        daemon_control_init();
        EXPECT_EQ(loaded_tags(), (Tags{"extrad", "mored"})) << "all four entries, and no more";
        EXPECT_STREQ(dct_set_daemon_control_path("/var/dd"), "/var/dd");
        EXPECT_STREQ(dct_set_daemon_control_path("/var/dd2"), "/var/dd2");
        parse_xml_lib_path[2] = "/etc/dd";
        EXPECT_STREQ(dct_set_daemon_control_path("/var/dd3"), "/var/dd3");
        EXPECT_STREQ(parse_xml_lib_path[2], "/var/dd3");
    });
}

namespace {

int32_t g_result, g_reply, g_calls;
int32_t skip_hook(const platform_hook_arg_t *args, int32_t *reply) {
    ++g_calls;
    EXPECT_EQ(args[0].type, 0u) << "an empty argument list";
    EXPECT_NE(reply, nullptr);
    if (reply) {
        EXPECT_EQ(*reply, 0) << "the reply word starts at 0";
        *reply = g_reply;
    }
    return g_result;
}

}  // namespace

TEST(Discovery, SkipHookDecidesOnFixed) {
    struct Case {
        bool registered;
        int32_t result, reply;
        bool fixed_read;
    };
    // clang-format off
    const Case cases[] = {
        {false, 0, 0, true},
        {true,  1, 1, false},   // only a nonzero result with a nonzero reply skips
        {true,  5, 2, false},
        {true,  0, 1, true},
        {true,  1, 0, true},
        {true,  0, 0, true},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.registered << " result " << c.result << " reply " << c.reply);
        in_child([&] {
            TempTree tree;
            write_file(tree, kFirstDir, "base.dml", "based");
            write_file(tree, kSecondDir, "fixed.dml", "fixedd");
            write_file(tree, kSecondDir, "more.dml", "mored");
            install(tree);
            g_result = c.result;
            g_reply = c.reply;
            if (c.registered) {
                ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", skip_hook), 0);
            }
            daemon_control_init();
            EXPECT_EQ(loaded_tags(),
                      c.fixed_read ? (Tags{"based", "fixedd", "mored"}) : (Tags{"based", "mored"}));
            EXPECT_EQ(g_calls, c.registered ? 1 : 0) << "asked once, for fixed.dml alone";
        });
    }
}

namespace {

int32_t g_seen_during_load = -1;
int32_t asking_hook(const platform_hook_arg_t *, int32_t *) {
    ++g_calls;
    g_seen_during_load = daemon_control_max();
    return 0;
}

}  // namespace

TEST(Discovery, AHookThatAsksTheTableDoesNotLoadItAgain) {
    in_child([] {
        TempTree tree;
        // Nothing read before fixed.dml: the table is still empty when the hook asks.
        write_file(tree, kSecondDir, "fixed.dml", "fixedd");
        write_file(tree, kSecondDir, "more.dml", "mored");
        install(tree);
        ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", asking_hook), 0);
        daemon_control_init();
        EXPECT_EQ(g_calls, 1);
        EXPECT_EQ(g_seen_during_load, 0) << "the table as far as it was read";
        EXPECT_EQ(loaded_tags(), (Tags{"fixedd", "mored"}));
    });
}

TEST(Discovery, NoHookCallWithoutFixed) {
    in_child([] {
        TempTree tree;
        write_file(tree, kFirstDir, "base.dml", "based");
        install(tree);
        g_result = g_reply = 1;
        ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", skip_hook), 0);
        daemon_control_init();
        EXPECT_EQ(loaded_tags(), (Tags{"based"}));
        EXPECT_EQ(g_calls, 0);
    });
}
