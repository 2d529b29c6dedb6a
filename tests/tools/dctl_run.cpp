#include "dctl_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace dctl::test {

namespace {

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string expand(const std::string &arg) {
    return replace_all(replace_all(arg, "@DATA@", VOREX_TEST_DATA_DIR), "@SRC@", VOREX_SOURCE_DIR);
}

std::string slurp(FILE *f) {
    std::string text;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

}  // namespace

Run run_dctl(const std::vector<std::string> &args) {
    std::vector<std::string> words = {DCTL_PATH};
    for (const std::string &a : args) words.push_back(expand(a));
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    FILE *out = std::tmpfile(), *err = std::tmpfile();
    if (!out || !err) throw std::runtime_error("tmpfile failed");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Run r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

namespace {
// A path in the hex of a text's bytes (KEY_bytes in the JSON), as dctl writes it.
std::string hex_of(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
}  // namespace

std::string portable(std::string text) {
    text = replace_all(std::move(text), hex_of(VOREX_TEST_DATA_DIR), "@DATA_HEX@");
    text = replace_all(std::move(text), hex_of(VOREX_SOURCE_DIR), "@SRC_HEX@");
    return replace_all(replace_all(std::move(text), VOREX_TEST_DATA_DIR, "@DATA@"),
                       VOREX_SOURCE_DIR, "@SRC@");
}

std::string transcript(const std::vector<std::string> &args, const Run &run) {
    std::string t = "$ dctl";
    for (const std::string &a : args)
        t += " " + (a.find_first_of(" ,") == std::string::npos ? a : "'" + a + "'");
    t += "\n" + portable(run.out);
    if (!run.err.empty()) t += "--- stderr\n" + portable(run.err);
    t += "--- exit " + std::to_string(run.status) + "\n";
    return t;
}

}  // namespace dctl::test
