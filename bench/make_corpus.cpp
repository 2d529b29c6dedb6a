// Writes a generated definition tree below a directory.
// usage: bench_make_corpus [--large] DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "corpus.h"

int main(int argc, char **argv) {
    vorex::bench::CorpusShape shape = vorex::bench::kDefaultShape;
    const char *dir = nullptr;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--large")
            shape = vorex::bench::kLargeShape;
        else if (!dir && !arg.starts_with("-"))
            dir = argv[i];
        else
            usage = true;
    }
    if (!dir || usage) {
        std::fprintf(stderr, "usage: %s [--large] DIR\n", argv[0]);
        return 2;
    }
    size_t bytes = 0, files = 0;
    for (const vorex::bench::CorpusFile &f : vorex::bench::definition_tree(shape)) {
        const std::filesystem::path path = std::filesystem::path(dir) / f.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(f.text.data(), std::streamsize(f.text.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
        bytes += f.text.size();
        ++files;
    }
    std::printf("%zu files, %zu bytes below %s\n", files, bytes, dir);
    return 0;
}
