// The messages of the editor, read ahead on a thread of their own while the
// server works: a burst of changes is then taken whole, only its last text is
// analysed, and a cancel reaches the request it names before its answer.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lsp/framing.h"

namespace dctl {

struct Incoming {
    Frame frame;
    std::string body;
    size_t length = 0;  // the header's length when the frame was refused
};

class Inbox {
  public:
    // Reads reader to its end on a thread that nobody waits for: at exit it
    // may still be blocked in a read of the input. Past max_bytes of queued
    // bodies it reads no more until the server has taken them.
    Inbox(FrameReader reader, size_t max_bytes);
    Inbox(const Inbox &) = delete;
    Inbox &operator=(const Inbox &) = delete;

    // Waits for a message; then every one there is, the end (kEnd) last.
    std::vector<Incoming> take();
    // Whether a message waits to be taken.
    bool waiting() const;

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable ready, room;
        std::deque<Incoming> queue;
        size_t bytes = 0;  // of the bodies queued
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace dctl
