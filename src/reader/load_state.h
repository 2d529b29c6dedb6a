// What a table load shares with the reads and handlers below it: whether it
// failed (memory ran out, or the file system failed it), and the one lock
// under which loads run.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vorex::reader {

// The load or read in progress on this thread, innermost first, whose result
// must not stand. Scopes nest: a read inside a load, a load that a hook starts
// inside a read.
class FailureScope {
  public:
    enum Kind { kLoad, kRead };
    // table: what a load loads ("daemon table"), for its log lines.
    explicit FailureScope(Kind kind, const char *table = nullptr) noexcept;
    // A read that failed fails its load; a nested load fails alone.
    ~FailureScope();
    FailureScope(const FailureScope &) = delete;
    FailureScope &operator=(const FailureScope &) = delete;

    bool failed() const noexcept { return failed_; }

    // The one error line of a load that failed: "<table> not loaded: ...".
    void log_not_loaded() const noexcept;

  private:
    friend void note_out_of_memory() noexcept;
    friend void note_file_error(const char *path, int error) noexcept;
    friend const char *loading_table() noexcept;
    static constexpr size_t kPathSize = 1024;

    FailureScope *outer_;
    Kind kind_;
    const char *table_;
    bool failed_ = false;
    // Of a load: the first failure's file and errno; no file when memory ran out.
    bool file_failed_ = false;
    int error_ = 0;
    char path_[kPathSize];
};

// Marks the innermost scope of this thread; outside any scope it does nothing.
void note_out_of_memory() noexcept;

// A call on a file or directory of a load failed with errno error, so the load
// fails as when memory runs out, and names the file in its error line.
void note_file_error(const char *path, int error) noexcept;

// After a call on a file or directory of a load failed with errno error:
// true when that means "this file is not there for us" and the load goes on
// without it (ENOENT, ENOTDIR, EACCES, EPERM, ELOOP, ENAMETOOLONG; a path
// that leads to no regular file, with one warning line); any other error
// (none set included) fails the load, and the result is false.
bool passed_over(const char *path, int error) noexcept;

// Whether the innermost scope of this thread failed.
bool failure_noted() noexcept;

// The table of the innermost load of this thread, null outside any.
const char *loading_table() noexcept;

// The lock of the loads: recursive, and made anew in the child of a fork (its
// owner is known by a thread identity that the child does not have).
class LoadMutex {
  public:
    LoadMutex() noexcept;
    void lock() noexcept;
    void unlock() noexcept;
    // In the child of a fork: the lock made anew, held again as often as the
    // forking thread held it for the loads it was in (a hook's fork), so that
    // the child's load goes on under it and its other threads wait for it.
    void renew_in_child() noexcept;

  private:
    void make_anew() noexcept;
    pthread_mutex_t m_;
};

// Loads of either table run one at a time, process-wide. Recursive: a hook
// may start the other table's load from inside a load. A fork waits for a
// load in progress, so the child's tables are whole.
LoadMutex &load_mutex() noexcept;

// The slow path of a table's first query. Runs load under the lock unless
// count shows a table already there (another thread loaded it meanwhile, or
// a caller filled it); loading is the thread's own "this load is mine" flag,
// so a query that the load itself makes returns at once. loaded is what the
// fast path reads, with count != 0, before it looks at the table: it is true
// only after a load that left rows, so that a load run again after an empty
// one is never taken for done while it fills the table.
template <class Load>
void load_table(std::atomic<bool> &loaded, bool &loading, const int32_t &count, Load &&load) noexcept {
    if (loading) return;
    const std::lock_guard<LoadMutex> hold(load_mutex());
    if (count != 0) {
        loaded.store(true, std::memory_order_release);
        return;
    }
    loaded.store(false, std::memory_order_relaxed);
    loading = true;
    load();
    loading = false;
    loaded.store(count != 0, std::memory_order_release);
}

}  // namespace vorex::reader
