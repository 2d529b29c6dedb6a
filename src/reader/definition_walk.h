// The walk of the definition directories that both table loaders share, and
// dctl with them, so that the tool reads the files in the loaders' order.
#pragma once

namespace vorex::reader {

// Why a walk reads no file for a name of a directory listing.
enum class PassedOver {
    kHidden,    // the name begins with "."
    kNotDml,    // the name does not end in ".dml"
    kShadowed,  // a base.dml or fixed.dml after the one that the walk took
};

// What a walk hands its caller, file by file.
class DefinitionFiles {
  public:
    // A definition file, by the path the loaders read it from.
    virtual void file(const char *path) = 0;
    // A directory of the walk as it is opened; error is errno when it cannot be, else 0.
    virtual void directory(const char * /*path*/, int /*error*/) {}
    // A "*.dml" name of a directory that names no file (a dangling link): no load reads it.
    virtual void missing(const char * /*path*/) {}
    // Asked when fixed.dml is found at path; true leaves it unread.
    virtual bool skip_fixed(const char * /*path*/) { return false; }
    // A name of a directory listing (dir as opened) that the walk reads no file for.
    virtual void passed_over(const char * /*dir*/, const char * /*name*/, PassedOver /*why*/) {}
    // Whether a listed base.dml or fixed.dml that the search did not take is
    // looked up again, to name it passed over or missing. A load says no: the
    // look-up is a call on the file system and the platform that it would not
    // make otherwise.
    virtual bool names_passed_over() const { return true; }

  protected:
    ~DefinitionFiles() = default;
};

// Whether a load goes on without a file or directory whose open, stat or read
// failed with errno error (it is not there for the load, or not a regular
// file); any other error fails the load whole.
bool error_skips_file(int error) noexcept;

// The first "base.dml" along parse_xml_lib_path below the install prefix, then
// the first "fixed.dml", then every other "*.dml" of each directory in the
// order the directory lists them.
void walk_definition_files(DefinitionFiles &files);

// The same order within one directory, named as it stands (no install prefix).
void walk_definition_directory(const char *dir, DefinitionFiles &files);

}  // namespace vorex::reader
