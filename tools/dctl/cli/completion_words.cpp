/*
 * Prints completion candidates, one per line, for the kind named in options.complete. Kinds that
 * depend on the definition tree first load it under the settings given by the other options, then
 * walk the library's numbered tables; commands, options and models come from lists that need no
 * tree.
 */
#include "cli/completion_words.h"

#include <cstdio>
#include <string>

#include "cli/context.h"
#include "cli/failure.h"
#include "tree/definition_tree.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

void put(const char *word) {
    // Null and empty names are dropped here, so callers can pass optional ones such as an alias
    // unchecked.
    if (word && *word) std::printf("%s\n", word);
}

// The tree is read as the commands read it; a tree that fails gives no words,
// since a completion has nowhere to show the reason.
bool load_tree(const Options &options) {
    try {
        Context ctx = make_context(options);
        definition_tree(ctx);
        return true;
    } catch (const Failure &) {
        return false;
    }
}

}  // namespace

int print_completion_words(const Options &options, std::span<const Command> commands) {
    const std::string &kind = options.complete;
    if (kind == "commands") {
        for (const Command &c : commands) put(std::string(c.name).c_str());
    } else if (kind == "options") {
        for (const std::string &name : option_names()) put(name.c_str());
    } else if (kind == "models") {
        for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i) put(p->name);
    } else if (kind == "daemons") {
        if (!load_tree(options)) return kExitOk;
        for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
            const dct_t *d = daemon_control_find_number(i);
            // A number without an entry is skipped rather than ending the walk.
            if (!d) continue;
            put(dct_tag(d));
            put(dct_alias(d));
        }
    } else if (kind == "permissions") {
        if (!load_tree(options)) return kExitOk;
        require_init();
        for (int32_t i = 0, n = require_max(); i < n; ++i) {
            const require_entry_t *r = require_find_number(i);
            if (!r) continue;
            put(r->name);
            put(r->alias);
        }
    } else {
        usage_error("--complete: no such kind '" + kind +
                    "' (commands, options, models, daemons, permissions)");
    }
    // Flushing here turns a failed write into exit status 1 instead of a success.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFound;
}

}  // namespace dctl
