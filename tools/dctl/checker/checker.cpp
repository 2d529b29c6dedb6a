#include "checker/checker.h"

#include <sys/stat.h>

#include "checker/daemon_rules.h"
#include "checker/element_walk.h"
#include "checker/require_rules.h"

namespace dctl {

// The two sections have rules of their own; both see every element, since a
// file may hold both and one section may even stand inside the other.
class DefinitionRules : public ElementSink {
  public:
    DefinitionRules(Diagnostics &diags, bool ask_library)
        : daemons_(diags, ask_library), requires_(diags) {}

    void begin_file() {
        daemons_.begin_file();
        requires_.begin_file();
    }

    void element_open(const Element &e, const std::vector<Element> &stack) override {
        daemons_.element_open(e, stack);
        requires_.element_open(e, stack);
    }

    void element_close(const Element &e, const std::vector<Element> &stack) override {
        daemons_.element_close(e, stack);
        requires_.element_close(e, stack);
    }

    const DaemonRules &daemons() const { return daemons_; }

  private:
    DaemonRules daemons_;
    RequireRules requires_;
};

Checker::Checker(bool ask_library)
    : rules_(std::make_unique<DefinitionRules>(diags_, ask_library)) {}
Checker::~Checker() = default;

namespace {
// Every process that loads the tables holds a file whole while it reads it.
constexpr off_t kLargeFile = off_t(1) << 20;
}  // namespace

void Checker::check_file(const std::string &path) {
    struct stat st;
    off_t size = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    check([&] { return walk_definition_file(path, *rules_, diags_); }, path, size);
}

void Checker::report_path(const std::string &path, const std::string &why, bool note) {
    if (note) {
        diags_.note({path, 0, 0}, why);
        return;
    }
    ++files_;
    diags_.error({path, 0, 0}, why).damage = Damage::kUnreadable;
}

void Checker::report_empty_tree(const std::string &root) {
    diags_.warning({root, 0, 0},
                   std::string(kNoDefinitionFile) + ": the library loads empty tables");
}

const std::vector<DaemonDefinition> &Checker::daemon_definitions() const {
    return rules_->daemons().all_definitions();
}

void Checker::check_text(const std::string &name, std::string_view text) {
    check([&] { return walk_definition_text(name, text, *rules_, diags_); }, name,
          off_t(text.size()));
}

template <class Walker>
void Checker::check(Walker walk, const std::string &name, off_t size) {
    ++files_;
    size_t first = diags_.list().size();
    if (size > kLargeFile)
        diags_.warning({name, 0, 0}, "the file is over 1 MiB (" + std::to_string(size) +
                                         " bytes): every process that loads the tables holds it "
                                         "in memory while it reads it");
    rules_->begin_file();
    WalkResult r = walk();
    if (r.opened && !r.daemons_found && !r.require_found)
        diags_.warning({name, 0, 0},
                       "no <daemon-table> or <require-table>: nothing is read from this file");
    diags_.sort_from(first);
}

void Checker::report_unreadable(const std::string &path, const std::string &why) {
    ++files_;
    diags_.error({path, 0, 0}, why);
}

}  // namespace dctl
