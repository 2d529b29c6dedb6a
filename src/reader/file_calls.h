// The calls that the definition walk makes on the file system, each made
// again when a signal interrupts it.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

namespace vorex::reader {

// Whether stat finds path; errno says why not.
inline bool file_there(const char *path) noexcept {
    struct stat st;
    int r;
    do r = stat(path, &st);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// opendir; null with errno when the directory cannot be opened.
inline DIR *open_directory(const char *path) noexcept {
    DIR *d;
    do d = opendir(path);
    while (!d && errno == EINTR);
    return d;
}

// The next entry of d; null at its end, or with error set when the listing failed.
inline const dirent *next_entry(DIR *d, int &error) noexcept {
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(d);
        error = entry ? 0 : errno;
        if (error != EINTR) return entry;
    }
}

}  // namespace vorex::reader
