#include "checker/reserved_probe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "vorex/daemon_control.h"
#include "vorex/platform/path.h"
#include "vorex/platform/product.h"

namespace dctl {

namespace {

// Fixed indices are 0 to 8: nine entries in front make every one of them a
// slot the constant's entry can move to, and one it did not start in.
constexpr int kFillers = 9;

std::string xml_escaped(const std::string &s) {
    std::string e;
    for (char c : s) {
        if (c == '<')
            e += "&lt;";
        else if (c == '>')
            e += "&gt;";
        else if (c == '&')
            e += "&amp;";
        else
            e += c;
    }
    return e;
}

// In the child: load the probe tree and write the entry's index to the pipe.
[[noreturn]] void probe_child(const std::string &root, int out) {
    path_set_kestova_prefix(root.c_str());
    product_info_set_model(10);  // the entries name no product: any model below 267 admits them
    daemon_control_init();
    const dct_t *d = daemon_control_find("dctl-probe-candidate");
    int index = d ? dct_index(d) : -1;
    ssize_t ignored = write(out, &index, sizeof index);
    (void)ignored;
    _exit(0);
}

ReservedAnswer probe(const std::string &constant) {
    namespace fs = std::filesystem;
    ReservedAnswer answer;
    std::string templ = (fs::temp_directory_path() / "dctl-probe-XXXXXX").string();
    if (!mkdtemp(templ.data())) return answer;
    std::error_code ec;
    fs::create_directories(fs::path(templ) / "usr/lib/dd", ec);
    {
        std::ofstream f(fs::path(templ) / "usr/lib/dd/base.dml");
        f << "<daemon-table>\n";
        for (int i = 0; i < kFillers; ++i)
            f << "<daemon-entry><name>dctl-probe-filler-" << i << "</name></daemon-entry>\n";
        f << "<daemon-entry><name>dctl-probe-candidate</name><constant>" << xml_escaped(constant)
          << "</constant></daemon-entry>\n</daemon-table>\n";
    }
    int fds[2];
    if (!ec && pipe(fds) == 0) {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            probe_child(templ, fds[1]);
        }
        close(fds[1]);
        int index = -1;
        bool got = pid > 0 && read(fds[0], &index, sizeof index) == ssize_t(sizeof index);
        close(fds[0]);
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        if (got && index >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            answer.known = true;
            if (index < kFillers) answer.index = index;
        }
    }
    fs::remove_all(templ, ec);
    return answer;
}

}  // namespace

ReservedAnswer reserved_constant(const std::string &constant) {
    static std::map<std::string, ReservedAnswer> cache;
    auto it = cache.find(constant);
    if (it == cache.end()) it = cache.emplace(constant, probe(constant)).first;
    return it->second;
}

}  // namespace dctl
