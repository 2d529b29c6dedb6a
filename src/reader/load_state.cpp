#include "reader/load_state.h"

namespace vorex::reader {

namespace {

thread_local FailureScope *t_innermost = nullptr;

}  // namespace

FailureScope::FailureScope(Kind kind) noexcept : outer_(t_innermost), kind_(kind) { t_innermost = this; }

FailureScope::~FailureScope() {
    t_innermost = outer_;
    if (kind_ == kRead && out_of_memory_ && outer_) outer_->out_of_memory_ = true;
}

void note_out_of_memory() noexcept {
    if (t_innermost) t_innermost->out_of_memory_ = true;
}

bool out_of_memory_noted() noexcept { return t_innermost && t_innermost->out_of_memory(); }

std::recursive_mutex &load_mutex() noexcept {
    static std::recursive_mutex m;
    return m;
}

}  // namespace vorex::reader
