#include "cli/completion_words.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/failure.h"
#include "tree/definition_tree.h"
#include "tree/record_words.h"
#include "tree/state_keys.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

// Each word once: a ui-name may equal a tag, and daemons may share one.
class Words {
  public:
    void put(const char *word) {
        if (!word || !*word || std::ranges::find(seen_, word) != seen_.end()) return;
        seen_.emplace_back(word);
        std::printf("%s\n", word);
    }
    void put(const std::string &word) { put(word.c_str()); }

  private:
    std::vector<std::string> seen_;
};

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
    Words out;
    if (kind == "commands") {
        for (const Command &c : commands) out.put(std::string(c.name));
    } else if (kind == "options") {
        for (const std::string &name : option_names()) out.put(name);
    } else if (kind == "models") {
        for (size_t i = 0; const product_info_t *p = product_info_at(i); ++i) out.put(p->name);
    } else if (kind == "daemons") {
        if (!load_tree(options)) return kExitOk;
        // Every name show and cat find a daemon by, but the index.
        for (int32_t i = 0, n = daemon_control_max(); i < n; ++i) {
            const dct_t *d = daemon_control_find_number(i);
            if (!d) continue;
            out.put(dct_tag(d));
            out.put(dct_alias(d));
            out.put(d->dc_constant);
            out.put(ext_id_name(dct_ext_id(d)));
        }
    } else if (kind == "permissions") {
        if (!load_tree(options)) return kExitOk;
        require_init();
        for (int32_t i = 0, n = require_max(); i < n; ++i) {
            const require_entry_t *r = require_find_number(i);
            if (!r) continue;
            out.put(r->name);
            out.put(r->alias);
        }
    } else if (kind == "state-keys") {
        for (const std::string &key : state_keys()) out.put(key);
    } else if (kind == "fields") {
        for (const std::string &name : show_field_names()) out.put(name);
    } else if (kind == "flags") {
        for (const FlagName &f : flag_names()) out.put(std::string(f.name));
    } else {
        usage_error("--complete: no such kind '" + kind +
                    "' (commands, options, models, daemons, permissions, state-keys, fields, "
                    "flags)");
    }
    return std::fflush(stdout) == 0 ? kExitOk : kExitFound;
}

}  // namespace dctl
