/*
 * Hands messages from a detached reading thread to the server through a queue under one mutex. The
 * thread waits on room when too much is queued, and take() waits on ready when nothing is. Both
 * sides share ownership of the state, so it lives as long as either needs it.
 */
#include "lsp/inbox.h"

namespace dctl {

Inbox::Inbox(FrameReader reader, size_t max_bytes) : shared_(std::make_shared<Shared>()) {
    // The thread owns what it needs, so the server may end before it does.
    std::thread([shared = shared_, reader = std::move(reader), max_bytes]() mutable {
        for (;;) {
            Incoming in;
            in.frame = reader.next(in.body);
            in.length = reader.length();
            bool end = in.frame == Frame::kEnd;
            {
                std::unique_lock<std::mutex> lock(shared->mutex);
                // Tested before adding, so one body may overshoot: with a bound of 100 and 90
                // queued, 50 more still enter and the next message waits. A single large body
                // therefore cannot block for good.
                shared->room.wait(lock, [&] { return shared->bytes <= max_bytes; });
                shared->bytes += in.body.size();
                shared->queue.push_back(std::move(in));
            }
            shared->ready.notify_one();
            if (end) return;
        }
    }).detach();
}

// Not to be called again once kEnd was taken: the thread has ended and the wait would last
// forever.
std::vector<Incoming> Inbox::take() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->ready.wait(lock, [&] { return !shared_->queue.empty(); });
    std::vector<Incoming> out(std::make_move_iterator(shared_->queue.begin()),
                              std::make_move_iterator(shared_->queue.end()));
    shared_->queue.clear();
    shared_->bytes = 0;
    shared_->room.notify_one();
    return out;
}

bool Inbox::waiting() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return !shared_->queue.empty();
}

}  // namespace dctl
