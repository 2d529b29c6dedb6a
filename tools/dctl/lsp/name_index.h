// What the requests that name things read of a file: every place a daemon tag
// or a permission name is written, and the file's outline of sections and
// entries. Gathered from the walk that checks the file, so the places are the
// checker's.
#pragma once

#include <string>
#include <vector>

#include "checker/element_values.h"
#include "checker/element_walk.h"

namespace dctl {

enum class NameKind {
    kDaemonTag,        // <name> of a daemon entry
    kDaemonAlias,      // <ui-name>
    kDaemonReference,  // a daemon tag in <dyndb-commit> or <propagation-commit>
    kPermissionName,   // <name> of a require entry
    kPermissionAlias,  // <alias>
};

// A name as written: its value cut of white space, at the place of its element.
struct NameUse {
    NameKind kind;
    Named name;
};

struct OutlineItem {
    enum Kind { kSection, kDaemon, kPermission } kind = kSection;
    std::string name;                   // the section's tag, the entry's name ("" when it has none)
    std::string detail;                 // the entry's alias
    Place place;                        // of the opening tag
    Place name_place;                   // of the entry's <name>; line 0 when none
    Place last;                         // of the last element inside it
    std::vector<OutlineItem> children;  // a section's entries
};

struct NameIndex {
    std::vector<NameUse> names;
    std::vector<OutlineItem> outline;  // the sections the library reads, in the file's order
};

class NameIndexer : public ElementSink {
  public:
    NameIndex index;
    void element_open(const Element &e, const std::vector<Element> &stack) override;
    void element_close(const Element &e, const std::vector<Element> &stack) override;

  private:
    OutlineItem *section(const std::vector<Element> &stack, bool daemons);
    OutlineItem *entry_ = nullptr;
};

bool is_daemon_name(NameKind k);

}  // namespace dctl
