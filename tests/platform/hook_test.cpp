// The hook registry, and how platform_hook_vcall packs its arguments.
#include "vorex/platform/hook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// What the last hook call saw: every entry up to and including the end entry.
struct Seen {
    int calls = 0;
    // Copies, so they can be read after the call has returned.
    std::vector<platform_hook_arg_t> args;
    // Kept only to compare addresses; the list that platform_hook_vcall packs need not outlive the
    // call.
    const platform_hook_arg_t *list = nullptr;
    int32_t *reply = nullptr;
} g_seen;

// Bounds the copying when an end entry is missing: 16 + 8 = 24 entries.
constexpr size_t kMaxEntries = PH_VCALL_MAX_ARGS + 8;

// All four fields must be zero. An integer argument of value 0 is therefore no end entry, as it
// still has its name.
bool is_end(const platform_hook_arg_t &a) { return a.type == 0 && !a.name && !a.value && !a.zero; }

// Copies the list with its end entry, so a call with n arguments leaves n + 1 entries in
// g_seen.args. Earlier entries are dropped, while calls keeps counting until g_seen is reset.
int32_t recording_hook(const platform_hook_arg_t *args, int32_t *reply) {
    ++g_seen.calls;
    g_seen.list = args;
    g_seen.reply = reply;
    g_seen.args.clear();
    for (size_t i = 0; i < kMaxEntries; ++i) {
        g_seen.args.push_back(args[i]);
        if (is_end(args[i])) break;
    }
    // The tests start their reply at 0, so 7 shows that the hook wrote through the caller's
    // pointer.
    if (reply) *reply = 7;
    return 0;
}

// Two different results, so a test can tell from the answer which function is registered.
int32_t answers_one(const platform_hook_arg_t *, int32_t *) { return 1; }
int32_t answers_two(const platform_hook_arg_t *, int32_t *) { return 2; }

// The registry and g_seen are shared by the whole process. Clearing before each test gives it a
// known start, and clearing after it leaves no hook behind.
class Hooks : public ::testing::Test {
  protected:
    void SetUp() override {
        platform_hook_clear();
        g_seen = {};
    }
    void TearDown() override { platform_hook_clear(); }
};

TEST_F(Hooks, InitAcceptsTheProvider) { EXPECT_EQ(platform_hooks_init("provider"), 0); }

TEST_F(Hooks, UnregisteredHookAnswersNonzeroAndCallsNothing) {
    // One hook is registered so that the lookups below run against a registry that is not empty.
    ASSERT_EQ(platform_hook_register("known", recording_hook), 0);
    // A single zeroed entry is a complete list without arguments.
    platform_hook_arg_t end[1] = {};
    int32_t reply = 0;
    // "know" and "known " differ from the registered name by one character at the end, so matching
    // by prefix or trimming spaces would show.
    for (const char *name : {"ui_hook_skip_daemon_table", "get_daemon_url", "", "know", "known "}) {
        SCOPED_TRACE(name);
        EXPECT_NE(platform_hook_call(name, end, &reply), 0);
        EXPECT_NE(platform_hook_vcall(name, 0, &reply), 0);
    }
    EXPECT_NE(platform_hook_call(nullptr, end, &reply), 0);
    EXPECT_NE(platform_hook_vcall(nullptr, 0, &reply), 0);
    EXPECT_EQ(reply, 0);
    EXPECT_EQ(g_seen.calls, 0);
}

// Pointers travel as integers in the value field. The list here is two arguments and the end
// entry, hence three recorded entries.
TEST_F(Hooks, CallLendsTheListAndReplyAndForwardsTheResult) {
    ASSERT_EQ(platform_hook_register("ui_hook_provider_info_get_prefix_by_path", recording_hook),
              0);
    char *prefix = nullptr;
    platform_hook_arg_t args[] = {
        {PH_ARG_PATH, "dc_binary", reinterpret_cast<uintptr_t>("/opt/sbin/routed"), 0},
        {PH_ARG_PTR, "prov_prefix", reinterpret_cast<uintptr_t>(&prefix), 0},
        {0, nullptr, 0, 0},
    };
    int32_t reply = 0;
    EXPECT_EQ(platform_hook_call("ui_hook_provider_info_get_prefix_by_path", args, &reply), 0);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.list, args) << "the caller's list itself, not a copy";
    EXPECT_EQ(g_seen.reply, &reply);
    EXPECT_EQ(reply, 7);
    ASSERT_EQ(g_seen.args.size(), 3u);

    EXPECT_EQ(platform_hook_call("ui_hook_provider_info_get_prefix_by_path", args, nullptr), 0);
    EXPECT_EQ(g_seen.reply, nullptr) << "a null reply reaches the hook as null";

    // A null list reaches the hook as a list with only its end entry.
    EXPECT_EQ(platform_hook_call("ui_hook_provider_info_get_prefix_by_path", nullptr, nullptr), 0);
    ASSERT_EQ(g_seen.args.size(), 1u);
    EXPECT_TRUE(is_end(g_seen.args[0]));
}

TEST_F(Hooks, RegisterCopiesReplacesAndRemoves) {
    std::string name = "ui_hook_skip_daemon_table";
    ASSERT_EQ(platform_hook_register(name.c_str(), answers_one), 0);
    // The new text has the same length and so stays in the same buffer: a registry that had kept
    // only the pointer would now find a name of '#' signs.
    name.assign(name.size(), '#');  // the registry kept its own copy
    EXPECT_EQ(platform_hook_call("ui_hook_skip_daemon_table", nullptr, nullptr), 1);
    EXPECT_NE(platform_hook_call(name.c_str(), nullptr, nullptr), 1);

    // Registering a known name again replaces its function, so the answer goes from 1 to 2.
    ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", answers_two), 0);
    EXPECT_EQ(platform_hook_call("ui_hook_skip_daemon_table", nullptr, nullptr), 2);

    ASSERT_EQ(platform_hook_register("other", answers_one), 0);
    // A null function removes the hook. The lookup after it only has to differ from 2, the answer
    // of the removed function.
    ASSERT_EQ(platform_hook_register("ui_hook_skip_daemon_table", nullptr), 0);
    EXPECT_NE(platform_hook_call("ui_hook_skip_daemon_table", nullptr, nullptr), 2);
    EXPECT_EQ(platform_hook_call("other", nullptr, nullptr), 1) << "removing one keeps the others";
    // Removing a name that is not there succeeds; a null name is refused.
    EXPECT_EQ(platform_hook_register("never-registered", nullptr), 0);
    EXPECT_NE(platform_hook_register(nullptr, answers_one), 0);

    platform_hook_clear();
    EXPECT_NE(platform_hook_call("other", nullptr, nullptr), 1);
    ASSERT_EQ(platform_hook_register("other", answers_two), 0)
        << "the registry works after a clear";
    EXPECT_EQ(platform_hook_call("other", nullptr, nullptr), 2);
}

// Even numbers get answers_two and odd ones answers_one, so hook7 answers 1 and hook10 answers 2.
// The calls wait until all hundred are registered, which shows that later entries did not disturb
// earlier ones.
TEST_F(Hooks, ManyHooksKeepTheirOwnFunctions) {
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(platform_hook_register(("hook" + std::to_string(i)).c_str(),
                                         i % 2 ? answers_one : answers_two),
                  0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(platform_hook_call(("hook" + std::to_string(i)).c_str(), nullptr, nullptr),
                  i % 2 ? 1 : 2);
}

TEST_F(Hooks, VcallPacksTheDaemonUrlQuestion) {
    ASSERT_EQ(platform_hook_register("get_daemon_url", recording_hook), 0);
    int record = 0;
    char url[1024];
    const char *daemon_name = "cmdd";
    int32_t reply = 0;
    // Each argument takes three places, type, name and value, and the count gives the number of
    // such triples, not of C arguments. The reply pointer comes last, after the 4 triples.
    ASSERT_EQ(platform_hook_vcall("get_daemon_url", 4, PH_ARG_PTR, "dcp", &record, PH_ARG_PTR,
                                  "url", url, PH_ARG_INT, "url_size", 1024, PH_ARG_STR,
                                  "daemon_name", daemon_name, &reply),
              0);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.reply, &reply);
    EXPECT_EQ(reply, 7) << "the hook's reply reaches the caller";
    struct Entry {
        uint32_t type;
        const char *name;
        uintptr_t value;
    };
    const Entry expected[] = {
        {PH_ARG_PTR, "dcp", reinterpret_cast<uintptr_t>(&record)},
        {PH_ARG_PTR, "url", reinterpret_cast<uintptr_t>(url)},
        {PH_ARG_INT, "url_size", 1024},
        {PH_ARG_STR, "daemon_name", reinterpret_cast<uintptr_t>(daemon_name)},
    };
    // Four arguments and the end entry.
    ASSERT_EQ(g_seen.args.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_seen.args[i].type, expected[i].type);
        EXPECT_STREQ(g_seen.args[i].name, expected[i].name);
        // Pointers and the int 1024 alike are compared as uintptr_t, the type of the value field.
        EXPECT_EQ(g_seen.args[i].value, expected[i].value);
        EXPECT_EQ(g_seen.args[i].zero, 0u);
    }
    EXPECT_TRUE(is_end(g_seen.args[4]));
}

TEST_F(Hooks, VcallResultAndReplyComeFromTheHook) {
    ASSERT_EQ(platform_hook_register("two", answers_two), 0);
    int32_t reply = 0;
    // answers_two ignores its reply pointer, so the result 2 arrives while reply keeps its 0.
    EXPECT_EQ(platform_hook_vcall("two", 1, PH_ARG_INT, "n", 5, &reply), 2);
    EXPECT_EQ(reply, 0) << "a hook that sets no reply leaves it alone";
    ASSERT_EQ(platform_hook_register("rec", recording_hook), 0);
    // With count 0 the reply pointer follows the count directly.
    EXPECT_EQ(platform_hook_vcall("rec", 0, nullptr), 0);
    EXPECT_EQ(g_seen.reply, nullptr);
    ASSERT_EQ(g_seen.args.size(), 1u) << "count 0 gives the end entry only";
    EXPECT_TRUE(is_end(g_seen.args[0]));
}

// The value field is unsigned and may be wider than int, so a negative number must be
// sign-extended into it.
TEST_F(Hooks, VcallIntegersKeepTheirSign) {
    ASSERT_EQ(platform_hook_register("rec", recording_hook), 0);
    for (int v : {0, 1, -1, -1024, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(v);
        ASSERT_EQ(platform_hook_vcall("rec", 1, PH_ARG_INT, "v", v, nullptr), 0);
        ASSERT_EQ(g_seen.args.size(), 2u);
        EXPECT_EQ(static_cast<int32_t>(g_seen.args[0].value), v);
        // With 64-bit pointers, -1 stored without its sign would read back here as 4294967295; the
        // 32-bit check above would still pass.
        EXPECT_EQ(static_cast<intptr_t>(g_seen.args[0].value), v);
    }
}

// Expands to one whole triple: VOREX_ARG(3) gives PH_ARG_INT, "a3", 30.
#define VOREX_ARG(i) PH_ARG_INT, "a" #i, (i)*10
TEST_F(Hooks, VcallCountBounds) {
    ASSERT_EQ(platform_hook_register("rec", recording_hook), 0);
    int32_t reply = 0;
    ASSERT_EQ(
        platform_hook_vcall("rec", PH_VCALL_MAX_ARGS, VOREX_ARG(0), VOREX_ARG(1), VOREX_ARG(2),
                            VOREX_ARG(3), VOREX_ARG(4), VOREX_ARG(5), VOREX_ARG(6), VOREX_ARG(7),
                            VOREX_ARG(8), VOREX_ARG(9), VOREX_ARG(10), VOREX_ARG(11), VOREX_ARG(12),
                            VOREX_ARG(13), VOREX_ARG(14), VOREX_ARG(15), &reply),
        0);
    static_assert(PH_VCALL_MAX_ARGS == 16, "the call above passes 16 arguments");
    // The largest count still leaves room for the end entry: 16 + 1 = 17.
    ASSERT_EQ(g_seen.args.size(), size_t{PH_VCALL_MAX_ARGS} + 1);
    for (int i = 0; i < PH_VCALL_MAX_ARGS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_seen.args[i].type, uint32_t{PH_ARG_INT});
        EXPECT_EQ(std::string(g_seen.args[i].name), "a" + std::to_string(i));
        // Name and value both follow from the position, so swapped or shifted triples show up; the
        // last is "a15" with 150.
        EXPECT_EQ(g_seen.args[i].value, static_cast<uintptr_t>(i * 10));
    }
    EXPECT_TRUE(is_end(g_seen.args[PH_VCALL_MAX_ARGS]));
    EXPECT_EQ(reply, 7);

    // Out of range: nothing after the count is read and nothing is called.
    g_seen = {};
    // These calls pass nothing after the count, not even a reply pointer, so it has to be refused
    // before the first va_arg. 17 and -1 are the nearest values outside the range.
    EXPECT_NE(platform_hook_vcall("rec", PH_VCALL_MAX_ARGS + 1), 0);
    EXPECT_NE(platform_hook_vcall("rec", -1), 0);
    EXPECT_NE(platform_hook_vcall("rec", INT32_MIN), 0);
    EXPECT_NE(platform_hook_vcall("rec", INT32_MAX), 0);
    EXPECT_EQ(g_seen.calls, 0);
}
#undef VOREX_ARG

}  // namespace
