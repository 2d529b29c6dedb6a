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

// Tables pad their columns to the longest path, so the data and source
// folders are named through links of one fixed length: a transcript then reads
// the same from any checkout, whatever the length of its own path. Plain
// storage, since the links go at exit, after the strings are gone.
char alias_dir[] = "/tmp/dctl-golden-XXXXXX";
char data_link[sizeof alias_dir + 5];
char source_link[sizeof alias_dir + 5];
pid_t alias_owner;

void remove_aliases() {
    if (getpid() != alias_owner) return;  // a forked child leaves them to its parent
    unlink(data_link);
    unlink(source_link);
    rmdir(alias_dir);
}

void make_aliases() {
    static const bool made = [] {
        if (!mkdtemp(alias_dir)) throw std::runtime_error("mkdtemp failed");
        std::snprintf(data_link, sizeof data_link, "%s/data", alias_dir);
        std::snprintf(source_link, sizeof source_link, "%s/tree", alias_dir);
        if (symlink(VOREX_TEST_DATA_DIR, data_link) != 0 || symlink(VOREX_SOURCE_DIR, source_link) != 0)
            throw std::runtime_error("symlink failed");
        alias_owner = getpid();
        std::atexit(remove_aliases);
        return true;
    }();
    (void)made;
}

const char *data_alias() {
    make_aliases();
    return data_link;
}

const char *source_alias() {
    make_aliases();
    return source_link;
}

std::string hex(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string expand(const std::string &arg) {
    return replace_all(replace_all(arg, "@DATA@", data_alias()), "@SRC@", source_alias());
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

std::string portable(std::string text) {
    // The _bytes fields of JSON spell the same paths in hex.
    text = replace_all(std::move(text), hex(data_alias()), "@DATA_HEX@");
    text = replace_all(std::move(text), hex(source_alias()), "@SRC_HEX@");
    text = replace_all(std::move(text), data_alias(), "@DATA@");
    text = replace_all(std::move(text), source_alias(), "@SRC@");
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
