// What a table load shares with the reads and handlers below it: whether an
// allocation it needed failed, and the one lock under which loads run.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vorex::reader {

// The load or read in progress on this thread, innermost first, whose result
// must not stand because memory ran out. Scopes nest: a read inside a load,
// a load that a hook starts inside a read.
class FailureScope {
  public:
    enum Kind { kLoad, kRead };
    explicit FailureScope(Kind kind) noexcept;
    // A read that ran out of memory fails its load; a nested load fails alone.
    ~FailureScope();
    FailureScope(const FailureScope &) = delete;
    FailureScope &operator=(const FailureScope &) = delete;

    bool out_of_memory() const noexcept { return out_of_memory_; }

  private:
    friend void note_out_of_memory() noexcept;
    FailureScope *outer_;
    Kind kind_;
    bool out_of_memory_ = false;
};

// Marks the innermost scope of this thread; outside any scope it does nothing.
void note_out_of_memory() noexcept;

// Whether the innermost scope of this thread ran out of memory.
bool out_of_memory_noted() noexcept;

// Loads of either table run one at a time, process-wide. Recursive: a hook
// may start the other table's load from inside a load.
std::recursive_mutex &load_mutex() noexcept;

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
    const std::lock_guard<std::recursive_mutex> hold(load_mutex());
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
