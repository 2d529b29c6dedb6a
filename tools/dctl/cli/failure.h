// How a command gives up: main prints "dctl: <message>" to standard error and
// exits with the status.
#pragma once

#include <string>

namespace dctl {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFound = 1;  // a check found errors, a test failed, a lookup found nothing
inline constexpr int kExitUsage = 2;

struct Failure {
    int status;
    std::string message;
};

[[noreturn]] inline void usage_error(std::string message) {
    throw Failure{kExitUsage, std::move(message)};
}
[[noreturn]] inline void fail(std::string message) {
    throw Failure{kExitFound, std::move(message)};
}

}  // namespace dctl
