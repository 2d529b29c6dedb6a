#include "reader/load_state.h"

#include <syslog.h>

#include <cerrno>

#include "bounded_text.h"
#include "reader/definition_walk.h"
#include "vorex/platform/xml.h"

namespace vorex::reader {

namespace {

thread_local FailureScope *t_innermost = nullptr;
thread_local int t_load_holds = 0;  // how often this thread holds the load lock

}  // namespace

FailureScope::FailureScope(Kind kind, const char *table) noexcept : outer_(t_innermost), kind_(kind), table_(table) {
    t_innermost = this;
}

FailureScope::~FailureScope() {
    t_innermost = outer_;
    if (kind_ == kRead && failed_ && outer_) outer_->failed_ = true;
}

void FailureScope::log_not_loaded() const noexcept {
    if (!file_failed_) {
        syslog(LOG_ERR, "%s not loaded: out of memory", table_);
        return;
    }
    if (error_ == 0) {
        syslog(LOG_ERR, "%s not loaded: %s: failed without an error number", table_, path_);
        return;
    }
    // %m: the error's text as the system library gives it, without a buffer of ours.
    errno = error_;
    syslog(LOG_ERR, "%s not loaded: %s: %m", table_, path_);
}

void note_out_of_memory() noexcept {
    if (t_innermost) t_innermost->failed_ = true;
}

void note_file_error(const char *path, int error) noexcept {
    FailureScope *s = t_innermost;
    if (!s) return;
    s->failed_ = true;
    while (s && s->kind_ != FailureScope::kLoad) s = s->outer_;
    // The first failure is the one that ended the load.
    if (!s || s->file_failed_) return;
    s->file_failed_ = true;
    s->error_ = error;
    BoundedText(s->path_, sizeof s->path_).append(path ? path : "");
}

bool error_skips_file(int error) noexcept {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case EACCES:
        case EPERM:
        case ELOOP:
        case ENAMETOOLONG:
        case FBUF_ENOTREG:
            return true;
        default:
            return false;
    }
}

bool passed_over(const char *path, int error) noexcept {
    if (!error_skips_file(error)) {
        note_file_error(path, error);
        return false;
    }
    if (error == FBUF_ENOTREG) {
        const char *table = loading_table();
        syslog(LOG_WARNING, "%s%s%s: not a regular file, skipped", table ? table : "", table ? ": " : "",
               path ? path : "");
    }
    return true;
}

bool failure_noted() noexcept { return t_innermost && t_innermost->failed(); }

const char *loading_table() noexcept {
    for (const FailureScope *s = t_innermost; s; s = s->outer_)
        if (s->kind_ == FailureScope::kLoad) return s->table_;
    return nullptr;
}

LoadMutex::LoadMutex() noexcept { make_anew(); }

void LoadMutex::lock() noexcept {
    pthread_mutex_lock(&m_);
    ++t_load_holds;
}

void LoadMutex::unlock() noexcept {
    --t_load_holds;
    pthread_mutex_unlock(&m_);
}

void LoadMutex::renew_in_child() noexcept {
    // One of the holds is the fork's own, which the parent's handler gives back.
    const int loads = t_load_holds - 1;
    // Each hold is given back first. The lock refuses that (EPERM: it knows its
    // owner by the parent thread's identity), but a checker that follows the
    // locks, as ThreadSanitizer does, takes it as given back, and is not told
    // of the lock made anew.
    for (; t_load_holds > 0; --t_load_holds) (void)pthread_mutex_unlock(&m_);
    make_anew();
    for (int i = 0; i < loads; ++i) lock();
}

void LoadMutex::make_anew() noexcept {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_, &attr);
    pthread_mutexattr_destroy(&attr);
}

LoadMutex &load_mutex() noexcept {
    // A fork waits for the load in progress, as the C library's allocator does,
    // so the child has whole tables. Its lock is made anew, not unlocked: the
    // thread that owns it in the parent does not exist in the child.
    static LoadMutex m;
    static const int registered = pthread_atfork([] { m.lock(); }, [] { m.unlock(); }, [] { m.renew_in_child(); });
    (void)registered;
    return m;
}

}  // namespace vorex::reader
