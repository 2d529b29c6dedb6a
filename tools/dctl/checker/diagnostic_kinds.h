// The kinds of problem that dctl check reports. Each kind's id is stable: the
// SARIF output names it as the rule, the language server as the diagnostic's
// code, and scripts may filter on it, so an id is never reused or renumbered.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace dctl {

// clang-format off
// X(enumerator, id, PascalCase name, short description, help)
#define DCTL_DIAGNOSTIC_KINDS(X) \
    X(kUnreadableFile,      "DML001", "UnreadableFile",      "A path that the library cannot read as a definition file", \
      "The library reads nothing of a path that is not a readable regular file (a directory, a fifo, a dangling link, a file without read permission). Make it a readable file, or give it a name that does not end in \".dml\".") \
    X(kMissingDirectory,    "DML002", "MissingDirectory",    "A definition directory that is not there", \
      "Nothing is lost: the library finds nothing to read in a directory that does not exist. Create it when definition files belong there.") \
    X(kEmptyTree,           "DML003", "EmptyTree",           "No definition file in any definition directory", \
      "The library loads empty tables: no daemon can be found and no permission named. Check --root and --dir.") \
    X(kLargeFile,           "DML004", "LargeFile",           "A definition file over 1 MiB", \
      "Every process that loads the tables holds the whole file in memory while it reads it. Split the file or remove what no entry needs.") \
    X(kNoTable,             "DML005", "NoTable",             "A file without <daemon-table> or <require-table>", \
      "The library reads only the first <daemon-table> and the first <require-table> of a file; a file with neither gives nothing.") \
    X(kMalformedXml,        "DML101", "MalformedXml",        "XML that the library cannot read on from", \
      "Inside a table the library stops reading the file at the first fault; entries after it are not loaded. Fix the markup at the place given.") \
    X(kMismatchedClose,     "DML102", "MismatchedClose",     "A closing tag that does not match the open element", \
      "Inside a table the library stops reading the file at a closing tag that does not match; entries after it are not loaded.") \
    X(kTooDeep,             "DML103", "TooDeep",             "Elements nested deeper than the library reads", \
      "The reader keeps a fixed stack of open elements and stops at an element deeper than it holds. Flatten the markup.") \
    X(kUnreadSection,       "DML104", "UnreadSection",       "Content outside the sections that the library reads", \
      "Only the first <daemon-table> and the first <require-table> of a file are read, and a table inside a table ends the read. Move the entries into the first table.") \
    X(kEmptyTableElement,   "DML105", "EmptyTableElement",   "A table written as an empty element", \
      "The library looks for an opening tag of the table and reads nothing of <daemon-table/> or <require-table/>.") \
    X(kUnknownElement,      "DML201", "UnknownElement",      "An element that the entry does not know", \
      "The library ignores elements that its field map does not name. A slip of the keyboard loses the value; the message names the nearest known element.") \
    X(kMisreadElement,      "DML202", "MisreadElement",      "Elements that the library reads into the entry from where they should not be", \
      "The reader hands every element to the nearest open entry, however deep it stands, so elements inside an unknown or misplaced element still set the entry's fields.") \
    X(kNestedEntry,         "DML203", "NestedEntry",         "An entry inside an entry", \
      "The library reads the inner entry as an entry of its own, and what follows it fills the outer entry again.") \
    X(kOutsideEntry,        "DML204", "OutsideEntry",        "An element outside every entry", \
      "A field element outside every <daemon-entry> belongs to no daemon, and the library drops it.") \
    X(kOutsideGroup,        "DML205", "OutsideGroup",        "An init line or init product outside its <init-passthru> group", \
      "The library joins it to the last group before it in the entry, or drops it when there is none. Put it inside an <init-passthru>.") \
    X(kEmptyEntry,          "DML206", "EmptyEntry",          "An entry written as an empty element", \
      "<daemon-entry/> and <require-entry/> define nothing.") \
    X(kNamelessEntry,       "DML207", "NamelessEntry",       "An entry without a name, or with an empty one", \
      "An entry without <name> is dropped; one with an empty <name> is taken with the empty text as its name.") \
    X(kFileDefault,         "DML208", "FileDefault",         "A per-file default that does not apply as it seems to", \
      "<default-package> and <default-binary-path> reach only the entries that end after them, a second one replaces the first, and the binary path is put right before the tag.") \
    X(kTableFull,           "DML209", "TableFull",           "More entries than the table holds", \
      "The daemon table holds 255 daemons on a product and the permission table 64 rows; the entries past that are dropped.") \
    X(kAttributeWord,       "DML301", "AttributeWord",       "An attribute word other than \"hidden\" or \"exclude\"", \
      "The visibility elements read only the words \"hidden\" and \"exclude\"; the library ignores any other word.") \
    X(kBadNumber,           "DML302", "BadNumber",           "A number that is none, does not fit, or is read only in part", \
      "The reader reads numbers as strtol does and keeps their low 32 bits: text that is no number reads as 0, and text after the digits is dropped.") \
    X(kUnknownProduct,      "DML303", "UnknownProduct",      "A product name that the product service does not know", \
      "The library skips product names it does not know, so a slip widens or narrows where the daemon runs. The message names the nearest known product.") \
    X(kNoKnownProduct,      "DML304", "NoKnownProduct",      "A daemon whose product list names no known product", \
      "A <product> list that names no known product leaves the daemon refused on every product.") \
    X(kUnknownExtId,        "DML305", "UnknownExtId",        "An external id that is neither in the identifier map nor a number", \
      "The library reads such an external id as 0. Use a name of the identifier map (EXT_DAE_...) or a number.") \
    X(kUnreservedConstant,  "DML306", "UnreservedConstant",  "A daemon constant that the library does not reserve", \
      "Only the reserved daemon constants (DAE_...) move a daemon to a fixed index; any other text changes nothing.") \
    X(kRelativeBinary,      "DML307", "RelativeBinary",      "A <binary> that is not an absolute path", \
      "The library keeps the path as written, and the supervisor finds it from its own working directory.") \
    X(kEmptyUiName,         "DML308", "EmptyUiName",         "An empty <ui-name>", \
      "The daemon's user-interface name becomes the empty text, and no user can name the daemon by it.") \
    X(kDuplicateTag,        "DML311", "DuplicateTag",        "A daemon tag defined twice", \
      "Lookups find only the first daemon of a name; where two daemons of one tag share a product, the table holds both and finds one.") \
    X(kDuplicateAlias,      "DML312", "DuplicateAlias",      "A user-interface name defined twice", \
      "Lookups by name find only the first daemon that carries it.") \
    X(kDuplicateExtId,      "DML313", "DuplicateExtId",      "An external id given to two daemons", \
      "Lookups by external id find only the first of them.") \
    X(kDuplicateConstant,   "DML314", "DuplicateConstant",   "A reserved constant used by two daemons", \
      "A fixed index holds one daemon; the other stays where it was admitted.") \
    X(kUnnamablePermission, "DML401", "UnnamablePermission", "A permission name that no permission list can give", \
      "Permission lists cut names at commas, blanks and tabs, and \"all\" stands for every permission, so such a row cannot be selected by its name.") \
    X(kDuplicatePermission, "DML402", "DuplicatePermission", "A permission name or alias defined twice", \
      "Name lookups find only the first row that carries the name.") \
    X(kMissingHelp,         "DML403", "MissingHelp",         "A permission without a help text", \
      "The library writes the help \"Can \" (or \"Can view \" and \"Can modify \") and no more.") \
    X(kUnboundConstant,     "DML404", "UnboundConstant",     "A permission constant that binds no mask", \
      "Only the known REQ_... constants bind a permission mask; any other text binds nothing. The message names the nearest known constant.") \
    X(kPairWithoutConfigure,"DML405", "PairWithoutConfigure","A pair constant on an entry without <configure>", \
      "A pair constant binds a view row and a control row; without <configure> there is no control row and its control mask stays empty.") \
    X(kConstantOnConfigure, "DML406", "ConstantOnConfigure", "A single constant on a configure entry", \
      "On an entry with <configure> a single constant binds the control row, not the view row.") \
    X(kConstantRebound,     "DML407", "ConstantRebound",     "A permission constant bound twice", \
      "The later entry wins: the constant's mask is the later row's.") \
    X(kMissingBinary,       "DML501", "MissingBinary",       "A daemon binary that is not below the root", \
      "The supervisor cannot start a daemon whose binary does not exist. Turn this check off with --no-path-checks where the tree is not an installed system.") \
    X(kBinaryNotExecutable, "DML502", "BinaryNotExecutable", "A daemon binary that is not executable", \
      "The supervisor cannot start a daemon whose binary is not an executable regular file.") \
    X(kMissingConfig,       "DML503", "MissingConfig",       "A daemon configuration path that is not below the root", \
      "The daemon is started with a configuration path that does not exist.")
// clang-format on

enum class Kind : unsigned char {
// Each row of the list becomes one enumerator here: only e is used and the four texts are dropped.
// No enumerator has an explicit value, so its number is its row's position in the list. Moving or
// inserting a row changes the numbers of the rows after it but leaves their ids alone. Anything
// kept outside the program should therefore hold the id and not the number.
#define DCTL_KIND_ENUM(e, id, name, summary, help) e,
    // The list starts at 0 and the numbers run on without the gaps that the ids have:
    // kUnreadableFile is 0, kNoTable is 4, and kMalformedXml is 5 although its id is "DML101". The
    // underlying type is unsigned char, so the list has room for 256 rows, and one more would not
    // compile. The comma after the last enumerator is legal, so the final row needs no special
    // form.
    DCTL_DIAGNOSTIC_KINDS(DCTL_KIND_ENUM)
#undef DCTL_KIND_ENUM
};

// The table in diagnostic_kinds.cpp fills this aggregate by position, from the columns id, name,
// summary and help, so the order of the fields has to match that row macro. All four have the same
// type, so exchanging name and summary, say, would still compile and put the wrong text in each.
// The views point at string literals, so a copy of a KindInfo is cheap and its texts stay valid
// for the whole run.
struct KindInfo {
    // A static_assert in diagnostic_kinds.cpp holds every id to six characters, "DML" and three
    // digits, each greater than the one before it. Ids are compared as text, which agrees with
    // their numeric order because the width is fixed. A new "DML106" would thus have to stand
    // between kEmptyTableElement ("DML105") and kUnknownElement ("DML201"); appended at the end of
    // the list, or given twice, it stops the build.
    std::string_view id;       // "DML201"
    // In every row this is the enumerator's name without its leading k, but the two are separate
    // columns and nothing derives one from the other. Renaming an enumerator leaves this text as
    // it was, so both have to be edited together. The compile-time check asks only that it is not
    // empty.
    std::string_view name;     // "UnknownElement"
    // Describes the kind in general, written without a closing full stop. What belongs to a single
    // occurrence, such as the misspelt word or the nearest known name, goes into
    // Diagnostic::message instead. An empty summary fails the compile-time check.
    std::string_view summary;  // one line
    // Full sentences, the same for every problem of the kind. The text holds element names in
    // angle brackets and double quotes as plain characters, so a writer whose format gives these a
    // meaning has to escape them. Figures in it are typed by hand, such as the 255 daemons and 64
    // rows of kTableFull, and have to be edited here when the limits change. It must not be empty.
    std::string_view help;     // what the library does and what to change
};

// Every kind, in the order of the enumeration (so a kind's number is its index).
std::span<const KindInfo> diagnostic_kinds();
// Uses the number of k directly as an index into the table, which works because the enumeration
// and the table are expanded from the same list: kEmptyTree is 2, and row 2 is "DML003". There is
// no range check, so k has to be one of the enumerators and not a number cast to Kind. The
// reference is to a constant table with static storage, so callers may keep it.
const KindInfo &kind_info(Kind k);

}  // namespace dctl
