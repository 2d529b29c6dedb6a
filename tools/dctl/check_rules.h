// The rules of dctl check: what the library would silently drop, refuse or
// get wrong in a set of definition files, read in the order the loaders read them.
#pragma once

#include <memory>
#include <string>

#include "diagnostics.h"

namespace dctl {

class DefinitionRules;

class Checker {
  public:
    Checker();
    ~Checker();
    Checker(const Checker &) = delete;
    Checker &operator=(const Checker &) = delete;

    // Files share one daemon table and one permission table, as in a load.
    void check_file(const std::string &path);
    void report_unreadable(const std::string &path, const std::string &why);

    const Diagnostics &diagnostics() const { return diags_; }
    size_t files() const { return files_; }

  private:
    Diagnostics diags_;
    std::unique_ptr<DefinitionRules> rules_;
    size_t files_ = 0;
};

}  // namespace dctl
