#include "reader/definition_walk.h"

#include <dirent.h>
#include <fnmatch.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include "bounded_text.h"
#include "reader/file_calls.h"
#include "reader/load_state.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace vorex::reader {

namespace {

constexpr size_t kPathSize = 1024;

struct DirCloser {
    void operator()(DIR *d) const noexcept { closedir(d); }
};

// What a file of a directory listing is checked against: the directory as it
// was opened.
struct Listing {
    char prefix[kPathSize];  // the install prefix then (a platform may answer otherwise later)
    bool has_prefix;
    bool into_directory;  // a file's path built with that prefix leads into the directory
    bool searchable;      // a file of it was found through that path
};

// Where a walk finds its directories and how it names their files.
struct Directories {
    const char *const *list;
    size_t count;
    bool under_prefix;

    // The directories up to the first null entry; a list filled to its last
    // entry ends with the array.
    template <class F>
    void for_each(F &&fn) const {
        for (size_t i = 0; i < count && list[i]; ++i)
            if (fn(list[i])) return;
    }

    // The path of a file as the loaders read it; false when there is none,
    // or when looking for it failed the load.
    bool file_path(char *buf, const char *dir, const char *name) const {
        errno = 0;
        if (under_prefix) {
            if (dct_find_xml_file(buf, kPathSize, dir, name) != 0) return true;
        } else {
            const size_t len = std::strlen(dir);
            BoundedText(buf, kPathSize).append(dir).append(len && dir[len - 1] == '/' ? "" : "/").append(name);
            if (file_there(buf)) return true;
        }
        (void)passed_over(buf, errno);
        return false;
    }

    // The directory as it is opened; a prefix of "/" counts as none.
    void directory_path(char *buf, const char *dir, Listing &listing) const {
        const char *prefix = under_prefix ? path_kestova_prefix() : nullptr;
        BoundedText path(buf, kPathSize);
        if (prefix && std::strcmp(prefix, "/") != 0) path.append(prefix).append("/");
        else if (under_prefix && !prefix) path.append("/");
        path.append(dir);
        BoundedText kept(listing.prefix, sizeof listing.prefix);
        kept.append(prefix ? prefix : "");
        listing.has_prefix = prefix != nullptr;
        listing.searchable = false;
        // A relative directory is opened below "/" or the prefix and "/", its
        // files' paths below the prefix as it stands.
        const bool root = prefix && std::strcmp(prefix, "/") == 0;
        listing.into_directory = under_prefix && !path.full() && !kept.full() && (dir[0] == '/' || root);
    }

    // file_path for an entry of a listing. A regular file that the listing
    // shows needs no stat when its path, with the prefix the directory was
    // opened with, leads into the directory, nothing is cut, and a file of the
    // directory was found through such a path already (the directory lets us
    // through). The install prefix is asked for once, as dct_find_xml_file does.
    bool listed_file_path(char *buf, const char *dir, const dirent &entry, Listing &listing) const {
        if (entry.d_type != DT_REG || !listing.into_directory) return file_path(buf, dir, entry.d_name);
        const char *prefix = path_kestova_prefix();
        const bool same_prefix = listing.has_prefix ? prefix && std::strcmp(prefix, listing.prefix) == 0 : !prefix;
        BoundedText path(buf, kPathSize);
        path.append(prefix && std::strcmp(prefix, "/") != 0 ? prefix : "").append(dir).append("/").append(entry.d_name);
        const bool leads_in = same_prefix && !path.full();
        if (leads_in && listing.searchable) return true;
        const bool found = file_there(buf);
        if (found && leads_in) listing.searchable = true;
        if (!found) (void)passed_over(buf, errno);
        return found;
    }
};

// An ASCII name matches "*.dml" (fnmatch without flags) when it ends so; a
// name with other bytes is left to fnmatch and the locale.
bool matches_dml(const char *name) {
    size_t len = 0;
    unsigned char high = 0;
    for (; name[len]; ++len) high |= static_cast<unsigned char>(name[len]);
    if (high & 0x80) return fnmatch("*.dml", name, 0) == 0;
    return len >= 4 && std::memcmp(name + len - 4, ".dml", 4) == 0;
}

// What step 3 of the walk makes of a name of a listing.
enum class Listed { kOther, kHidden, kNotDml, kBase, kFixed };

Listed listed_as(const char *name) {
    if (name[0] == '.') return Listed::kHidden;
    if (!matches_dml(name)) return Listed::kNotDml;
    if (std::strcmp(name, "base.dml") == 0) return Listed::kBase;
    if (std::strcmp(name, "fixed.dml") == 0) return Listed::kFixed;
    return Listed::kOther;
}

constexpr size_t kNone = size_t(-1);

// A load that failed fails whole, so the walk reads no further.
void walk(const Directories &dirs, DefinitionFiles &files) {
    char path[kPathSize];
    // The directories whose base.dml and fixed.dml the walk took.
    size_t base_from = kNone, fixed_from = kNone, at = 0;
    // base.dml is never left unread.
    dirs.for_each([&](const char *dir) {
        if (!dirs.file_path(path, dir, "base.dml")) return ++at, failure_noted();
        base_from = at;
        files.file(path);
        return true;
    });
    if (failure_noted()) return;
    at = 0;
    dirs.for_each([&](const char *dir) {
        if (!dirs.file_path(path, dir, "fixed.dml")) return ++at, failure_noted();
        fixed_from = at;
        if (!files.skip_fixed(path)) files.file(path);
        return true;
    });
    at = 0;
    dirs.for_each([&](const char *dir) {
        const size_t here = at++;
        if (failure_noted()) return true;
        char dir_path[kPathSize];
        Listing listing{};
        dirs.directory_path(dir_path, dir, listing);
        errno = 0;
        const std::unique_ptr<DIR, DirCloser> d(open_directory(dir_path));
        const int error = d ? 0 : errno;
        files.directory(dir_path, error);
        if (!d) return !passed_over(dir_path, error);
        int listing_error = 0;
        while (const dirent *entry = next_entry(d.get(), listing_error)) {
            const char *name = entry->d_name;
            switch (listed_as(name)) {
                case Listed::kOther:
                    break;
                case Listed::kHidden:
                    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                        files.passed_over(dir_path, name, PassedOver::kHidden);
                    continue;
                case Listed::kNotDml:
                    files.passed_over(dir_path, name, PassedOver::kNotDml);
                    continue;
                case Listed::kBase:
                case Listed::kFixed: {
                    // The one taken is no news; one of an earlier directory shadows it;
                    // one that the search before did not find names no file.
                    const size_t from = listed_as(name) == Listed::kBase ? base_from : fixed_from;
                    if (from == here || !files.names_passed_over()) continue;
                    if (from < here)
                        files.passed_over(dir_path, name, PassedOver::kShadowed);
                    else if (!dirs.file_path(path, dir, name) && !failure_noted())
                        files.missing(path);
                    if (failure_noted()) return true;
                    continue;
                }
            }
            if (dirs.listed_file_path(path, dir, *entry, listing))
                files.file(path);
            else if (!failure_noted())
                files.missing(path);
            if (failure_noted()) return true;
        }
        // A listing cut short would leave the load without the files after the cut.
        if (listing_error != 0) note_file_error(dir_path, listing_error);
        return listing_error != 0;
    });
}

}  // namespace

void walk_definition_files(DefinitionFiles &files) {
    walk({parse_xml_lib_path, std::size(parse_xml_lib_path), true}, files);
}

void walk_definition_directory(const char *dir, DefinitionFiles &files) {
    const char *const one[] = {dir};
    walk({one, 1, false}, files);
}

}  // namespace vorex::reader
