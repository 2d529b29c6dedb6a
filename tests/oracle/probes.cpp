/*
 * Puts one tree of files before three readers and returns what each makes of it. write_tree lays
 * the tree out on disk; library_tables then loads it in a child process and dumps the tables,
 * dctl_check spawns dctl once and parses its JSON report, and LspSession keeps one dctl language
 * server running behind two pipes. Both dctl routes end in a CheckRun whose problems name files
 * relative to the root, so results do not depend on where the tree lies. A session needs its
 * handshake before the first document, which is why the constructor does it.
 */
#include "probes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/table_dumps.h"
#include "support/test_support.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"

namespace vorex::oracle {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Longer than any load or check of these trees takes, by far; a hang is a finding, not a stuck test.
constexpr unsigned kSecondsAtMost = 30;

// The slash belongs to the prefix so that a sibling directory does not match: with root "/tmp/t",
// "/tmp/t/etc/a" becomes "etc/a" but "/tmp/tree/a" stays whole.
std::string relative_to(const std::string &root, const std::string &path) {
    std::string prefix = root + "/";
    return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

// File, severity and message must be present, or at() throws and dctl_check reports a failure; a
// missing line or column counts as 0.
std::vector<Problem> problems_of(const json &list, const std::string &root) {
    std::vector<Problem> out;
    for (const json &p : list)
        out.push_back({relative_to(root, p.at("file").get<std::string>()), p.value("line", 0u), p.value("column", 0u),
                       p.at("severity").get<std::string>(), p.at("message").get<std::string>()});
    return out;
}

}  // namespace

std::string Problem::text() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + severity + ": " + message;
}

// Emptying the root first keeps files of an earlier tree out of the result, and mkfifo and
// create_symlink would fail on a name that still exists.
void write_tree(const std::string &root, const Tree &tree, bool with_odd_files) {
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto &[rel, body] : tree) {
        fs::path p = fs::path(root) / rel;
        // Parents are made even for an entry that is then left out, so the directories are the
        // same either way.
        fs::create_directories(p.parent_path());
        switch (body.kind) {
        case FileKind::kText:
            // The temporary stream closes at the end of this statement, so the text is flushed
            // before a reader starts.
            std::ofstream(p, std::ios::binary) << body.text;
            break;
        case FileKind::kFifo:
            if (with_odd_files && mkfifo(p.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + p.string());
            break;
        case FileKind::kDeviceLink:
            if (with_odd_files) fs::create_symlink("/dev/null", p);
            break;
        }
    }
}

std::string library_tables(const std::string &root) {
    return test::child_reply(
        [&] {
            // A load that blocks, say on opening a FIFO without a writer, is ended by SIGALRM.
            alarm(kSecondsAtMost);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);  // the library's own log lines
            // The prefix has to be in place before the two init calls, and both must run before
            // the dumps.
            path_set_kestova_prefix(root.c_str());
            daemon_control_init();
            require_init();
            return test::daemon_table_dump() + "\n" + test::permission_table_dump();
        },
        test::ChildExit::immediately);
}

// An exit status other than 0 is no failure in itself: the report is parsed whatever the status.
// Status -1 means that dctl did not start or was ended by a signal. An empty file leaves out the
// path argument.
CheckRun dctl_check(const std::string &root, const std::string &file) {
    // The paths below the root that daemons name are the installed system's, no part of the tables.
    std::vector<std::string> args = {DCTL_PATH, "--root", root, "--json", "check", "--no-path-checks"};
    if (!file.empty()) args.push_back(root + "/" + file);
    int fds[2];
    if (pipe(fds) != 0) return {{}, -1, "no pipe"};
    // posix_spawn: the caller may be large, and a fork would copy its page tables for every run.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // These pointers lead into the strings of args, which must not change or grow until the spawn
    // is done.
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, DCTL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read never reports end of file and the loop below would
    // not finish.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return {{}, -1, "cannot run dctl"};
    }
    std::string out;
    char buf[8192];
    // Drain the pipe before waiting: a report larger than the pipe holds would block dctl in write
    // while the parent sat in waitpid.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    CheckRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.status < 0) {
        run.failure = "dctl ended by signal " + std::to_string(WTERMSIG(status));
        return run;
    }
    try {
        // problems is assigned only once the whole list is converted, so a bad report leaves it
        // empty.
        run.problems = problems_of(json::parse(out).at("problems"), root);
    } catch (const std::exception &e) {
        run.failure = std::string("no JSON report: ") + e.what();
    }
    return run;
}

// in carries requests to the server and out its replies. The handshake is a request with an id,
// its reply, then a notification without one.
LspSession::LspSession() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("no pipe");
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        close(in[1]);
        close(out[0]);
        execl(DCTL_PATH, DCTL_PATH, "lsp", static_cast<char *>(nullptr));
        // Reached only when execl fails; _exit leaves the parent's copied exit handlers and stdio
        // buffers alone.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    send(json{{"jsonrpc", "2.0"}, {"id", next_id_++}, {"method", "initialize"}, {"params", json::object()}}.dump());
    read_message();
    send(json{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}}.dump());
}

// Closing to_ gives the server end of input, SIGTERM ends it if it still runs, and waitpid leaves
// no zombie.
LspSession::~LspSession() {
    if (to_) fclose(to_);
    if (from_) fclose(from_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// The length counts bytes, so "{}" goes out as "Content-Length: 2", an empty line and the two
// bytes. Without the flush the server could wait for a message still in the buffer.
void LspSession::send(const std::string &body) {
    std::fprintf(to_, "Content-Length: %zu\r\n\r\n", body.size());
    std::fwrite(body.data(), 1, body.size(), to_);
    std::fflush(to_);
}

// Header lines other than Content-Length leave length as it is. End of input before a length, or a
// length of 0, throws.
std::string LspSession::read_message() {
    size_t length = 0;
    char line[256];
    while (std::fgets(line, sizeof line, from_)) {
        if (std::string_view(line) == "\r\n") break;
        std::sscanf(line, "Content-Length: %zu", &length);
    }
    if (length == 0) throw std::runtime_error("dctl lsp sent no message");
    std::string body(length, '\0');
    if (std::fread(body.data(), 1, length, from_) != length) throw std::runtime_error("dctl lsp message cut short");
    return body;
}

CheckRun LspSession::diagnostics(const std::string &root, const std::string &path, const std::string &text) {
    std::string uri = "file://" + path;
    // Bytes that are not valid UTF-8 are replaced here; by default dump would throw on them.
    send(json{{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params", {{"textDocument", {{"uri", uri}, {"languageId", "dml"}, {"version", 1}, {"text", text}}}}}}
             .dump(-1, ' ', false, json::error_handler_t::replace));
    CheckRun run;
    for (;;) {
        json m = json::parse(read_message());
        // Replies, other notifications and lists for other documents are passed over until the
        // list for this uri comes.
        if (m.value("method", "") != "textDocument/publishDiagnostics" || m["params"]["uri"] != uri) continue;
        for (const json &d : m["params"]["diagnostics"]) {
            // Indexed by LSP severity: 3 and 4 both become "note", a number outside 1 to 4 gives
            // the empty text, and a missing severity counts as 1, an error.
            static const char *const kSeverity[] = {"", "error", "warning", "note", "note"};
            int s = d.value("severity", 1);
            // The trees are ASCII: a UTF-16 column is the byte column.
            run.problems.push_back({relative_to(root, path), d["range"]["start"]["line"].get<uint32_t>() + 1,
                                    d["range"]["start"]["character"].get<uint32_t>() + 1,
                                    kSeverity[s >= 1 && s <= 4 ? s : 0], d["message"].get<std::string>()});
        }
        break;
    }
    send(json{{"jsonrpc", "2.0"}, {"method", "textDocument/didClose"}, {"params", {{"textDocument", {{"uri", uri}}}}}}
             .dump());
    // Left unread, this list would be taken for the answer the next time the same path is opened.
    for (;;) {  // the empty list that closing publishes
        json m = json::parse(read_message());
        if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) break;
    }
    run.status = 0;
    return run;
}

}  // namespace vorex::oracle
