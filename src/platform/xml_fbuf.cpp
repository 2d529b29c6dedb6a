// Input handles: the whole input in one buffer behind the handle, and the
// process-wide get method through which a handle takes its input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "xml_internal.h"

namespace vorex::platform::xml {

namespace {

xml_get_method_t g_get_method = fbuf_get_xml;

// A handle with room for len bytes of input and their sentinel.
fbuf *allocate(size_t len) noexcept {
    if (len > SIZE_MAX - sizeof(fbuf) - 1) return nullptr;
    void *mem = std::malloc(sizeof(fbuf) + len + 1);
    if (!mem) return nullptr;
    fbuf *fb = new (mem) fbuf{};
    fb->own_len = len;
    fb->own()[len] = '\0';
    return fb;
}

// Grows the handle's room to len bytes; the handle holds no pointers yet.
fbuf *reallocate(fbuf *fb, size_t len) noexcept {
    if (len > SIZE_MAX - sizeof(fbuf) - 1) return nullptr;
    void *mem = std::realloc(fb, sizeof(fbuf) + len + 1);
    if (!mem) return nullptr;
    return static_cast<fbuf *>(mem);
}

// Each call again while a signal interrupts it; the answer of the last.
template <class Call>
auto again_on_eintr(Call &&call) noexcept {
    for (;;) {
        auto r = call();
        if (r >= 0 || errno != EINTR) return r;
    }
}

// Reads to the end of the file into a buffer of the file's size (4096 for a
// file that shows none), grown as needed. Each read asks for one byte more
// than the room left, into the sentinel's place: a file that ends where fstat
// said is read with one call. Files that show no size (those of /proc among
// them) give short reads before their end, so they are read until a read
// gives nothing. A sized file that ends early was cut while it was read: its
// bytes are not the file, so the read fails with EIO.
fbuf *read_whole(int fd, const struct stat &st) noexcept {
    const bool sized = st.st_size > 0;
    size_t room = sized ? size_t(st.st_size) : 4096;
    fbuf *fb = allocate(room);
    if (!fb) {
        errno = ENOMEM;
        return nullptr;
    }
    size_t used = 0;
    for (;;) {
        const size_t want = room - used + 1;
        const ssize_t got = again_on_eintr([&] { return ::read(fd, fb->own() + used, want); });
        if (got < 0) break;
        used += size_t(got);
        if (got == 0 && sized && used < size_t(st.st_size)) {
            errno = EIO;
            break;
        }
        if (got == 0 || (sized && used == size_t(st.st_size) && size_t(got) < want)) {
            fb->own_len = used;
            fb->own()[used] = '\0';
            return fb;
        }
        if (used > room) {
            // The file goes on past its room; the byte read into the
            // sentinel's place stays where it is.
            errno = ENOMEM;
            if (room > SIZE_MAX / 2) break;
            fbuf *bigger = reallocate(fb, room * 2);
            if (!bigger) break;
            fb = bigger;
            room *= 2;
        }
    }
    const int error = errno;
    std::free(fb);
    errno = error;
    return nullptr;
}

// The file of fd when it is a regular one; errno otherwise.
fbuf *read_regular(int fd) noexcept {
    struct stat st {};
    if (again_on_eintr([&] { return fstat(fd, &st); }) != 0) return nullptr;
    // A device, a fifo, a socket or a directory is never read: /dev/zero has
    // no end, a fifo may never be written, and either would hold the load.
    if (!S_ISREG(st.st_mode)) {
        errno = FBUF_ENOTREG;
        return nullptr;
    }
    return read_whole(fd, st);
}

}  // namespace

xml_get_method_t current_get_method() noexcept { return g_get_method; }

}  // namespace vorex::platform::xml

using namespace vorex::platform::xml;

fbuf_t *fbuf_open(const char *path) {
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK: the open of a fifo that nobody writes to returns at once
    // (it is then refused as no regular file); a regular file ignores it.
    const int fd = again_on_eintr([&] { return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0) {
        // A socket, or a device without its driver, cannot be opened at all.
        if (errno == ENXIO) errno = FBUF_ENOTREG;
        return nullptr;
    }
    fbuf *fb = read_regular(fd);
    const int error = errno;
    // The bytes are whole or refused by now: what close says changes neither.
    ::close(fd);
    if (!fb) errno = error;
    return fb;
}

fbuf_t *fbuf_open_mem(const char *data, size_t len) {
    if (!data && len != 0) return nullptr;
    fbuf *fb = allocate(len);
    if (fb && len != 0) std::memcpy(fb->own(), data, len);
    return fb;
}

char *fbuf_get_xml(fbuf_t *fb, size_t *len) {
    if (!fb) return nullptr;
    if (len) *len = fb->own_len;
    return fb->own();
}

void fbuf_close(fbuf_t *fb) {
    if (!fb) return;
    std::free(fb->pristine);
    std::free(fb);
}

xml_get_method_t xml_set_get_method(xml_get_method_t method) {
    xml_get_method_t before = g_get_method;
    g_get_method = method;
    return before;
}
