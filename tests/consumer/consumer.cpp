// The C++ counterpart of consumer.c: the same lines, through the C interface
// from C++20, with the platform's bit maps and string buffers as well.
// usage: consumer_cpp ROOT [DAEMON [PERMISSIONS]]
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace {

struct BitmapFree {
    void operator()(bitmap_t *bm) const { bitmap_free(bm); }
};

// "DAE_<TAG>" of the selected daemons, through a string buffer that starts in
// storage of ours.
std::string selected_constants(const bitmap_t *sel) {
    alignas(16) char storage[256];
    sbuf_t *sb = nullptr;
    if (sbuf_init_buf(&sb, storage, sizeof storage) != 0) return {};
    daemon_control_store_names_to_sbuf(sel, sb);
    std::string names = sbuf_str(sb);
    sbuf_cleanup(&sb);
    if (names.ends_with(' ')) names.pop_back();  // each name ends in a blank
    return names;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s ROOT [DAEMON [PERMISSIONS]]\n", argv[0]);
        return 2;
    }
    const std::string daemon = argc > 2 ? argv[2] : "routing";
    const std::string text = argc > 3 ? argv[3] : "configure control,edit";
    path_set_kestova_prefix(argv[1]);

    const dct_t *d = daemon_control_find(daemon.c_str());
    if (d == nullptr) {
        std::fprintf(stderr, "%s: no daemon %s below %s\n", argv[0], daemon.c_str(), argv[1]);
        return 1;
    }
    std::printf("daemon %s: tag %s\n", daemon.c_str(), dct_tag(d));
    std::printf("pid file: %s\n", dct_pidfile(d));

    require_init();
    uint64_t mask = 0;
    const char *unmatched = nullptr;
    if (require_get_permbits(text.c_str(), &unmatched, &mask) != 1 || unmatched != nullptr) {
        std::fprintf(stderr, "%s: unmatched permissions%s\n", argv[0], unmatched ? unmatched : "");
        return 1;
    }
    char buf[512];
    std::string_view names = require_bits_encode(buf, sizeof buf, mask);
    if (names.ends_with(' ')) names.remove_suffix(1);  // each name ends in a blank
    std::printf("permissions \"%s\": 0x%016" PRIx64 " = %.*s\n", text.c_str(), mask,
                static_cast<int>(names.size()), names.data());
    std::printf("library %s\n", daemon_control_build_info.version);

    std::unique_ptr<bitmap_t, BitmapFree> sel(bitmap_alloc(DCT_TABLE_SIZE));
    if (!sel) return 1;
    bitmap_set(sel.get(), dct_index(d));
    std::printf("selected: %s\n", selected_constants(sel.get()).c_str());
    return 0;
}
