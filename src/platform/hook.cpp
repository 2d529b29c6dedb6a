#include "vorex/platform/hook.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "c_text.h"

namespace {

struct Hook {
    vorex::CText name;
    platform_hook_fn fn;
};

// Made by the first registration and never destroyed: a hook may still be asked
// from another library's destructor.
std::vector<Hook> *g_hooks = nullptr;

Hook *find_hook(const char *name) {
    if (!g_hooks) return nullptr;
    for (Hook &h : *g_hooks)
        if (std::strcmp(h.name.get(), name) == 0) return &h;
    return nullptr;
}

constexpr int32_t kNoHook = -1;
constexpr int32_t kBadCall = -2;

}  // namespace

int32_t platform_hooks_init(const char *provider) { return provider ? 0 : kBadCall; }

int32_t platform_hook_call(const char *name, platform_hook_arg_t *args, int32_t *reply) {
    static const platform_hook_arg_t kEnd{};
    if (!name) return kNoHook;
    const Hook *h = find_hook(name);
    if (!h) return kNoHook;
    return h->fn(args ? args : &kEnd, reply);
}

int32_t platform_hook_vcall(const char *name, int32_t count, ...) {
    // An out-of-range count says nothing about what follows, so nothing is read.
    if (count < 0 || count > PH_VCALL_MAX_ARGS) return kBadCall;
    // The entry after the last stays all zero: the end of the list.
    platform_hook_arg_t args[PH_VCALL_MAX_ARGS + 1] = {};
    va_list ap;
    va_start(ap, count);
    for (int32_t i = 0; i < count; ++i) {
        args[i].type = va_arg(ap, uint32_t);
        args[i].name = va_arg(ap, const char *);
        // An int travels sign-extended, so a hook may read it back as intptr_t or int32_t.
        args[i].value = args[i].type == PH_ARG_INT
                            ? static_cast<uintptr_t>(static_cast<intptr_t>(va_arg(ap, int)))
                            : reinterpret_cast<uintptr_t>(va_arg(ap, void *));
    }
    auto *reply = va_arg(ap, int32_t *);
    va_end(ap);
    // Through the exported entry, so a program that replaces it sees vcalls as well.
    return platform_hook_call(name, args, reply);
}

int32_t platform_hook_register(const char *name, platform_hook_fn fn) {
    if (!name) return kBadCall;
    return vorex::guarded<int32_t>(kBadCall, [&]() -> int32_t {
        if (!g_hooks) g_hooks = new std::vector<Hook>;
        auto &hooks = *g_hooks;
        if (Hook *h = find_hook(name)) {
            if (fn) {
                h->fn = fn;
            } else {
                hooks.erase(hooks.begin() + (h - hooks.data()));
            }
            return 0;
        }
        if (!fn) return 0;
        vorex::CText copy(vorex::dup_text(name));
        if (!copy) return kBadCall;
        hooks.push_back({std::move(copy), fn});
        return 0;
    });
}

void platform_hook_clear(void) {
    if (g_hooks) g_hooks->clear();
}
