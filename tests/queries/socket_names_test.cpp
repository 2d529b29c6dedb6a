// Pid-file paths and management-socket names, with the provider hooks and the
// daemon-URL hook registered in the stand-in.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "queries/records.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/hook.h"
#include "vorex/platform/path.h"

// Cases name only the fields they set; the rest start at zero on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using vorex::test::HandRecord;

namespace {

// Checks the pid-file path, the management-socket name and the test for a URL in such a name.
// Three hooks take their answers from the global script and log their arguments there. For a
// socket name the URL hook is asked first; if it declines, the prefix hook and then the external
// hook decide between a path under /var/run/ext/ and one under the install prefix. A pid file
// skips the URL step. The fixture resets script, hooks and install prefix before each of its
// tests, and derived names live in buffers that the next call overwrites.
constexpr const char *kPrefixHook = "ui_hook_provider_info_get_prefix_by_path";
constexpr const char *kExternalHook = "ui_hook_provider_info_is_external_by_path";
constexpr const char *kUrlHook = "get_daemon_url";

// A copy of one hook argument that can be examined after the hook has returned. The name is copied
// as text, but value stays a raw word, an integer or an address depending on type, so an address
// in it may be followed later only if its target still exists.
struct Entry {
    uint32_t type;
    std::string name;
    uintptr_t value;
    uintptr_t zero;
};

// One logged hook call. Calls of all three hooks go into the same list, so their order can be
// checked too.
struct Call {
    std::string hook;
    std::vector<Entry> entries;
    bool ended;        // an all-zero entry followed the last
    bool reply_given;  // the reply address was not null
    int32_t reply_in;  // what it held on entry
};

// What the registered hooks answer and what they saw.
struct Script {
    // 0 means the hook answered. Together with a null prefix_text it stands for an answer that
    // brings no prefix.
    int32_t prefix_result = 0;
    const char *prefix_text = nullptr;  // handed over as a fresh allocation
    // 0 means the binary is external and 1 means it is not, the reverse of a usual truth value.
    int32_t external_result = 0;
    int32_t url_result = 0;
    // The URL counts only if url_result is 0 and this is not 0; a negative reply such as -2 counts
    // as well.
    int32_t url_reply = 0;
    // Copied with strcpy into a buffer of 1024 bytes, so it must stay shorter than that.
    const char *url_text = nullptr;
    bool url_fills = false;  // writes 1024 bytes without a NUL
    bool quiet = false;      // record nothing (recording allocates)
    std::vector<Call> calls;
} script;

void record(const char *hook, const platform_hook_arg_t *args, int32_t *reply) {
    if (script.quiet) return;
    Call call{hook, {}, false, reply != nullptr, reply ? *reply : 0};
    // The bound of 8 stops the walk if a list has no end entry; ended then stays false and the
    // test that checks it fails.
    for (int i = 0; i < 8; ++i) {
        const platform_hook_arg_t &a = args[i];
        if (a.type == 0) {
            // Type 0 alone ends the walk, but ended becomes true only if the name, value and zero
            // fields are empty too.
            call.ended = a.name == nullptr && a.value == 0 && a.zero == 0;
            break;
        }
        // A std::string cannot be built from a null pointer, so a missing name is logged as a
        // visible text.
        call.entries.push_back({a.type, a.name ? a.name : "(null)", a.value, a.zero});
    }
    script.calls.push_back(call);
}

// Stops at the end entry or after 8 entries and returns null if the name is not there, which the
// hooks below test before they write.
const platform_hook_arg_t *find_arg(const platform_hook_arg_t *args, const char *name) {
    for (int i = 0; i < 8 && args[i].type != 0; ++i) {
        if (args[i].name && std::strcmp(args[i].name, name) == 0) return &args[i];
    }
    return nullptr;
}

int32_t prefix_hook(const platform_hook_arg_t *args, int32_t *reply) {
    record(kPrefixHook, args, reply);
    if (script.prefix_result == 0 && script.prefix_text) {
        // The argument's value is the address of the caller's char pointer. It receives a strdup
        // copy, which the caller then has to free; a hook that fails hands over nothing.
        if (const platform_hook_arg_t *a = find_arg(args, "prov_prefix")) {
            *reinterpret_cast<char **>(a->value) = strdup(script.prefix_text);
        }
    }
    return script.prefix_result;
}

// The return value is the whole answer; nothing is written through reply.
int32_t external_hook(const platform_hook_arg_t *args, int32_t *reply) {
    record(kExternalHook, args, reply);
    return script.external_result;
}

int32_t url_hook(const platform_hook_arg_t *args, int32_t *reply) {
    record(kUrlHook, args, reply);
    const platform_hook_arg_t *url = find_arg(args, "url");
    // 1024 is the size the caller passes as url_size, so the buffer is filled to its last byte
    // with no room for a NUL.
    if (url && script.url_fills) std::memset(reinterpret_cast<char *>(url->value), 'u', 1024);
    if (url && script.url_text) {
        // Written even when the result or the reply declines, so a caller that falls back must
        // replace this text in its buffer.
        std::strcpy(reinterpret_cast<char *>(url->value), script.url_text);
    }
    if (reply) *reply = script.url_reply;
    return script.url_result;
}

class SocketNames : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drops the logged calls and also text pointers that may refer to strings local to an
        // earlier test.
        script = Script{};
        platform_hook_clear();
        // The default path adds "/var/run/" without joining slashes, so with this prefix the
        // expected names start with "//var/run/".
        path_set_kestova_prefix("/");
    }
    void TearDown() override {
        // The hooks are registered for the whole program and would otherwise answer in later
        // tests.
        platform_hook_clear();
        path_set_kestova_prefix(nullptr);
    }
    // Leaves out the URL hook, which tests register themselves where they need it. A failed ASSERT
    // here leaves only this helper and not the calling test.
    static void register_provider_hooks() {
        ASSERT_EQ(platform_hook_register(kPrefixHook, prefix_hook), 0);
        ASSERT_EQ(platform_hook_register(kExternalHook, external_hook), 0);
    }
};

}  // namespace

TEST_F(SocketNames, DefaultFormsKeepThePrefixAsItComes) {
    HandRecord d({.tag = "routed", .binary = "/opt/sbin/routed", .commit_check = "rtcheck"});
    struct Case {
        const char *prefix, *pidfile, *sock0, *sock1;
    };
    // clang-format off
    const Case cases[] = {
        {"/",          "//var/run/routed.pid",         "//var/run/routed_mgmt",         "//var/run/rtcheck_mgmt"},
        {"/opt/vx",    "/opt/vx/var/run/routed.pid",   "/opt/vx/var/run/routed_mgmt",   "/opt/vx/var/run/rtcheck_mgmt"},
        {"/opt/vx/",   "/opt/vx//var/run/routed.pid",  "/opt/vx//var/run/routed_mgmt",  "/opt/vx//var/run/rtcheck_mgmt"},
        {"rel",        "rel/var/run/routed.pid",       "rel/var/run/routed_mgmt",       "rel/var/run/rtcheck_mgmt"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix);
        // The prefix changes while the record stays the same, so each call has to read the prefix
        // anew. "/opt/vx/" keeps its slash and gives "/opt/vx//var/run/routed.pid".
        path_set_kestova_prefix(c.prefix);
        EXPECT_STREQ(dct_pidfile(d.get()), c.pidfile);
        EXPECT_STREQ(dct_mgmt_sock_name(d.get(), 0), c.sock0);
        EXPECT_STREQ(dct_mgmt_sock_name(d.get(), 1), c.sock1);
        // Selector -7 gives the same name as 1: a value other than 0 picks the commit-check name
        // instead of the tag.
        EXPECT_STREQ(dct_mgmt_sock_name(d.get(), -7), c.sock1);
    }
}

TEST_F(SocketNames, EveryCombinationOfTheProviderHooks) {
    // kPrefixNoAnswer is a hook that fails with 3; kPrefixNull is one that succeeds but leaves the
    // prefix null.
    enum Prefix { kNoPrefixHook, kPrefixNoAnswer, kPrefixGiven, kPrefixNull };
    enum External { kNoExternalHook, kExternal, kNotExternal };
    const char *const prefixes[] = {"/", "/opt/vx"};
    for (int p = kNoPrefixHook; p <= kPrefixNull; ++p) {
        for (int e = kNoExternalHook; e <= kNotExternal; ++e) {
            for (const char *install : prefixes) {
                SCOPED_TRACE("prefix hook " + std::to_string(p) + ", external hook " +
                             std::to_string(e) + ", install " + install);
                // SetUp runs once per test and not per combination, so hooks and script are
                // cleared here for each of the 24 rounds.
                platform_hook_clear();
                script = Script{};
                path_set_kestova_prefix(install);
                if (p != kNoPrefixHook) {
                    ASSERT_EQ(platform_hook_register(kPrefixHook, prefix_hook), 0);
                }
                if (e != kNoExternalHook) {
                    ASSERT_EQ(platform_hook_register(kExternalHook, external_hook), 0);
                }
                script.prefix_result = p == kPrefixNoAnswer ? 3 : 0;
                script.prefix_text = p == kPrefixGiven ? "acme" : nullptr;
                script.external_result = e == kExternal ? 0 : 1;

                // Both answers are needed. With kPrefixNull the external hook may say yes, but
                // there is no prefix to build the path from, so the default form is used. The
                // external path does not contain the install prefix.
                const bool external = p == kPrefixGiven && e == kExternal;
                const std::string root = std::string(install) + "/var/run/";
                HandRecord d(
                    {.tag = "flowd", .binary = "/opt/acme/sbin/flowd", .commit_check = "flowchk"});
                EXPECT_EQ(dct_pidfile(d.get()),
                          external ? "/var/run/ext/acme/flowd.pid" : root + "flowd.pid");
                EXPECT_EQ(dct_mgmt_sock_name(d.get(), 0),
                          external ? "/var/run/ext/acme/flowd_mgmt" : root + "flowd_mgmt");
                EXPECT_EQ(dct_mgmt_sock_name(d.get(), 2),
                          external ? "/var/run/ext/acme/flowchk_mgmt" : root + "flowchk_mgmt");

                // The external hook is asked only after the prefix hook answered.
                size_t prefix_calls = 0, external_calls = 0;
                for (const Call &c : script.calls) {
                    prefix_calls += c.hook == kPrefixHook;
                    external_calls += c.hook == kExternalHook;
                }
                // Three names are derived per round and each asks the prefix hook once, so nothing
                // is remembered between calls.
                EXPECT_EQ(prefix_calls, p == kNoPrefixHook ? 0u : 3u);
                // A null prefix still counts as answered, so the external hook is asked in that
                // case too.
                const bool answered = p == kPrefixGiven || p == kPrefixNull;
                EXPECT_EQ(external_calls, answered && e != kNoExternalHook ? 3u : 0u);
            }
        }
    }
}

TEST_F(SocketNames, HookArgumentLists) {
    register_provider_hooks();
    ASSERT_EQ(platform_hook_register(kUrlHook, url_hook), 0);
    script.prefix_text = "acme";
    HandRecord d({.tag = "flowd", .binary = "/opt/acme/sbin/flowd"});
    // The pointer is kept because the buffer returned here must be the one that was lent to the
    // URL hook.
    const char *sock = dct_mgmt_sock_name(d.get(), 0);
    dct_pidfile(d.get());

    // The socket name makes calls 0 to 2 (URL, prefix, external) and the pid file makes calls 3
    // and 4 (prefix, external). The URL hook leaves its reply at 0, so the other hooks are still
    // asked.
    ASSERT_EQ(script.calls.size(), 5u);
    const auto binary = reinterpret_cast<uintptr_t>(d.get()->dc_binary);

    const Call &url = script.calls[0];
    EXPECT_EQ(url.hook, kUrlHook);
    ASSERT_EQ(url.entries.size(), 4u);
    EXPECT_TRUE(url.ended);
    EXPECT_TRUE(url.reply_given);
    // The reply starts at 0, so a hook that does not touch it counts as giving no URL.
    EXPECT_EQ(url.reply_in, 0);
    const Entry want_url[] = {
        {PH_ARG_PTR, "dcp", reinterpret_cast<uintptr_t>(d.get()), 0},
        {PH_ARG_PTR, "url", reinterpret_cast<uintptr_t>(sock), 0},
        {PH_ARG_INT, "url_size", 1024, 0},
        {PH_ARG_STR, "daemon_name", 0, 0},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(want_url[i].name);
        EXPECT_EQ(url.entries[i].type, want_url[i].type);
        EXPECT_EQ(url.entries[i].name, want_url[i].name);
        EXPECT_EQ(url.entries[i].zero, 0u);
        // The address of the daemon name is not known to the test, so the last value is left out
        // here and its text is compared below.
        if (i < 3) {
            EXPECT_EQ(url.entries[i].value, want_url[i].value);
        }
    }
    // This is a fixed name and not the tag of the record, which is "flowd".
    EXPECT_STREQ(reinterpret_cast<const char *>(url.entries[3].value), "cmdd");

    // 1 and 3 are the places of the two prefix calls; the matching external call follows directly
    // after each.
    for (size_t k : {1u, 3u}) {
        const Call &pre = script.calls[k];
        EXPECT_EQ(pre.hook, kPrefixHook);
        EXPECT_FALSE(pre.reply_given);
        EXPECT_TRUE(pre.ended);
        ASSERT_EQ(pre.entries.size(), 2u);
        EXPECT_EQ(pre.entries[0].type, uint32_t{PH_ARG_PATH});
        EXPECT_EQ(pre.entries[0].name, "dc_binary");
        EXPECT_EQ(pre.entries[0].value, binary);
        EXPECT_EQ(pre.entries[1].type, uint32_t{PH_ARG_PTR});
        EXPECT_EQ(pre.entries[1].name, "prov_prefix");
        EXPECT_NE(pre.entries[1].value, 0u);
        // The OR of both words is 0 only if each of them is 0.
        EXPECT_EQ(pre.entries[0].zero | pre.entries[1].zero, 0u);

        const Call &ext = script.calls[k + 1];
        EXPECT_EQ(ext.hook, kExternalHook);
        EXPECT_FALSE(ext.reply_given);
        EXPECT_TRUE(ext.ended);
        ASSERT_EQ(ext.entries.size(), 1u);
        EXPECT_EQ(ext.entries[0].type, uint32_t{PH_ARG_PATH});
        EXPECT_EQ(ext.entries[0].name, "dc_binary");
        EXPECT_EQ(ext.entries[0].value, binary);
        EXPECT_EQ(ext.entries[0].zero, 0u);
    }
}

TEST_F(SocketNames, ProviderPrefixIsReleasedOnEveryPath) {
    // Run each path many times: whatever the hooks hand over must come back.
    struct Case {
        int32_t external_result;
        const char *want;
    };
    // In the second case the prefix is handed over but not used in the result, and it must be
    // freed all the same.
    const Case cases[] = {{0, "/var/run/ext/acme/d.pid"}, {1, "//var/run/d.pid"}};
    register_provider_hooks();
    script.prefix_text = "acme";
    // Logged calls would grow script.calls and change the heap figure that is compared below.
    script.quiet = true;
    HandRecord d({.tag = "d", .binary = "/opt/acme/d"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        script.external_result = c.external_result;
        dct_pidfile(d.get());  // settle the allocator
        dct_mgmt_sock_name(d.get(), 0);
        // uordblks is the number of heap bytes in use. The loop makes 1000 calls, each receiving a
        // fresh copy of "acme", so one copy kept per call would raise it.
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 500; ++i) {
            EXPECT_STREQ(dct_pidfile(d.get()), c.want);
            dct_mgmt_sock_name(d.get(), 0);
        }
        EXPECT_EQ(mallinfo2().uordblks, before);
    }
}

TEST_F(SocketNames, WithoutBinaryTheHooksAreNotAsked) {
    register_provider_hooks();
    script.prefix_text = "acme";
    HandRecord d({.tag = "lone", .commit_check = "lonechk"});
    EXPECT_STREQ(dct_pidfile(d.get()), "//var/run/lone.pid");
    EXPECT_STREQ(dct_mgmt_sock_name(d.get(), 0), "//var/run/lone_mgmt");
    EXPECT_STREQ(dct_mgmt_sock_name(d.get(), 1), "//var/run/lonechk_mgmt");
    // Both provider hooks take the binary's path as their argument, so without one they are
    // skipped although they are registered.
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(SocketNames, PidNameWinsAndCmddHasNoPidFile) {
    register_provider_hooks();
    script.prefix_text = "acme";
    HandRecord named({.tag = "snmad", .pid_name = "/var/tmp/snmp.lock", .binary = "/b"});
    // Comparing two char pointers with EXPECT_EQ compares addresses, so this requires the record's
    // own field and not a copy in the buffer.
    EXPECT_EQ(dct_pidfile(named.get()), named.get()->dc_pid_name);  // the very text
    EXPECT_EQ(dct_pidfile(named.get()), dct_pid_name(named.get()));
    EXPECT_TRUE(script.calls.empty());

    HandRecord cmdd({.tag = "cmdd", .binary = "/opt/sbin/cmdd"});
    HandRecord cmdd_named({.tag = "cmdd", .pid_name = "/var/run/cmdd.pid", .binary = "/b"});
    EXPECT_STREQ(dct_pidfile(cmdd.get()), "");
    // The tag "cmdd" is decided before the pid name is looked at, so even a record with its own
    // pid name gives an empty text.
    EXPECT_STREQ(dct_pidfile(cmdd_named.get()), "");
    EXPECT_TRUE(script.calls.empty());
    // Its management name is derived like any other.
    script.prefix_result = 1;
    // With a result of 1 the prefix hook gives no answer, so the default form is used although
    // prefix_text is still set.
    EXPECT_STREQ(dct_mgmt_sock_name(cmdd.get(), 0), "//var/run/cmdd_mgmt");
}

TEST_F(SocketNames, EmptyTextWhereNoNameCanBeDerived) {
    register_provider_hooks();
    ASSERT_EQ(platform_hook_register(kUrlHook, url_hook), 0);
    HandRecord plain({.tag = "ok", .binary = "/opt/sbin/ok"});
    HandRecord no_check({.tag = "nocheck", .binary = "/opt/sbin/nocheck"});
    // Everything but the tag is set: neither the alias nor the pid name may take its place.
    HandRecord no_tag({.alias = "ghost", .pid_name = "/p", .binary = "/b", .commit_check = "c"});

    // Fill both buffers first: an empty answer must be written, not left over.
    EXPECT_STREQ(dct_pidfile(plain.get()), "//var/run/ok.pid");
    EXPECT_STREQ(dct_mgmt_sock_name(plain.get(), 0), "//var/run/ok_mgmt");
    EXPECT_STREQ(dct_pidfile(nullptr), "");
    EXPECT_STREQ(dct_mgmt_sock_name(plain.get(), 0), "//var/run/ok_mgmt");
    EXPECT_STREQ(dct_mgmt_sock_name(nullptr, 0), "");
    EXPECT_STREQ(dct_mgmt_sock_name(nullptr, 3), "");

    dct_pidfile(plain.get());
    EXPECT_STREQ(dct_pidfile(no_tag.get()), "");
    // Each empty answer empties the buffer, so it is filled again before the next check; otherwise
    // an answer that wrote nothing would pass.
    dct_mgmt_sock_name(plain.get(), 0);
    EXPECT_STREQ(dct_mgmt_sock_name(no_tag.get(), 0), "");
    dct_mgmt_sock_name(plain.get(), 0);
    EXPECT_STREQ(dct_mgmt_sock_name(no_tag.get(), 1), "");

    dct_mgmt_sock_name(plain.get(), 0);
    // The missing commit-check name matters only for a selector other than 0; selector 0 still
    // gives the tag's name on the next line.
    EXPECT_STREQ(dct_mgmt_sock_name(no_check.get(), 1), "");
    EXPECT_STREQ(dct_mgmt_sock_name(no_check.get(), 0), "//var/run/nocheck_mgmt");
}

TEST_F(SocketNames, DaemonUrlAnswerServesBothSelectors) {
    ASSERT_EQ(platform_hook_register(kUrlHook, url_hook), 0);
    HandRecord d({.tag = "webd", .binary = "/opt/sbin/webd", .commit_check = "webchk"});
    struct Case {
        int32_t result, reply;
        const char *url;
        const char *want0, *want1;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1,  "tcp://10.0.0.1:3000", "tcp://10.0.0.1:3000", "tcp://10.0.0.1:3000"},
        {0, -2, "/var/run/other.sock", "/var/run/other.sock", "/var/run/other.sock"},
        {1, 1,  "tcp://ignored",       "//var/run/webd_mgmt", "//var/run/webchk_mgmt"},
        {0, 0,  "tcp://ignored",       "//var/run/webd_mgmt", "//var/run/webchk_mgmt"},
        {-1, 0, nullptr,               "//var/run/webd_mgmt", "//var/run/webchk_mgmt"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want0);
        script.url_result = c.result;
        script.url_reply = c.reply;
        script.url_text = c.url;
        const char *r0 = dct_mgmt_sock_name(d.get(), 0);
        // Checked before the second call, which writes to the same buffer.
        EXPECT_STREQ(r0, c.want0);
        const char *r1 = dct_mgmt_sock_name(d.get(), 5);
        EXPECT_STREQ(r1, c.want1);
        EXPECT_EQ(r0, r1);  // one buffer, lent to the hook
    }
}

TEST_F(SocketNames, DaemonUrlAnswerWithoutNulIsCut) {
    ASSERT_EQ(platform_hook_register(kUrlHook, url_hook), 0);
    script.url_fills = true;
    script.url_reply = 1;
    HandRecord d({.tag = "webd"});
    // Of the 1024 bytes filled by the hook the last one has to become the NUL, which leaves 1023.
    EXPECT_EQ(std::string(dct_mgmt_sock_name(d.get(), 0)), std::string(1023, 'u'));
}

TEST_F(SocketNames, LongNamesAreCutToTheBuffer) {
    const std::string tag(2000, 't');
    HandRecord d({.tag = tag.c_str(), .binary = "/opt/acme/t"});
    const std::string pid = dct_pidfile(d.get());
    // "//var/run/" takes 10 characters, so 1013 of the 2000 t's fit and the ending is lost. That
    // is why the pid file and the socket name expect the same text.
    EXPECT_EQ(pid, ("//var/run/" + tag).substr(0, 1023));
    const std::string sock = dct_mgmt_sock_name(d.get(), 0);
    EXPECT_EQ(sock, ("//var/run/" + tag).substr(0, 1023));

    register_provider_hooks();
    script.prefix_text = "acme";
    EXPECT_EQ(std::string(dct_pidfile(d.get())), ("/var/run/ext/acme/" + tag).substr(0, 1023));
    // script.prefix_text points into this string, so it must live until the call below is done.
    const std::string long_prefix(3000, 'p');
    script.prefix_text = long_prefix.c_str();
    // "/var/run/ext/" takes 13 characters and 1010 p's fill the rest, so neither the tag nor the
    // ending is reached.
    EXPECT_EQ(std::string(dct_mgmt_sock_name(d.get(), 0)),
              ("/var/run/ext/" + long_prefix).substr(0, 1023));
}

TEST_F(SocketNames, OneBufferPerFunction) {
    HandRecord a({.tag = "a"}), b({.tag = "b"});
    const char *first = dct_pidfile(a.get());
    const char *second = dct_pidfile(b.get());
    // The pointer from the first call now shows the path of b. A caller that needs both paths must
    // copy the first before it asks for the second.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "//var/run/b.pid");
    const char *sock = dct_mgmt_sock_name(a.get(), 0);
    EXPECT_NE(sock, first);
    // The socket name has its own buffer, so deriving one leaves the last pid-file path as it was.
    EXPECT_STREQ(first, "//var/run/b.pid");
    EXPECT_STREQ(sock, "//var/run/a_mgmt");
}

TEST(SocketNameUrl, ContainsTheSchemeSeparator) {
    struct Case {
        const char *name;
        int32_t want;
    };
    // clang-format off
    const Case cases[] = {
        {"tcp://10.0.0.1:3000",  1},
        {"unix:///var/run/x",    1},
        {"://",                  1},
        {"/var/run/x://y",       1},
        {"/var/run/routed_mgmt", 0},
        {"tcp:/x",               0},
        {"tcp//x",               0},
        {":/",                   0},
        {"",                     0},
        {nullptr,                0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(dct_is_mgmt_sock_name_url(c.name), c.want);
    }
}
