#include <syslog.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "reader/definition_read.h"
#include "reader/frame_stack.h"
#include "reader/load_state.h"
#include "reader/row_index.h"
#include "vorex/daemon_control.h"
#include "vorex/platform/xml.h"

namespace vorex::reader {

namespace {

constexpr int kBottom = 0;
constexpr int kRoot = 1;
constexpr int kTopSentinel = ELP_FRAME_COUNT - 1;

// Weak: an input library of another make has no such query, and its texts are
// then copied.
extern "C" [[gnu::weak]] int32_t xml_input_texts_last(xml_input_match_t match);

// Whether the frames may hold the texts that xml_input_match2 hands out, in
// place of copies: only when the function the reader calls says so of itself.
bool input_texts_last() noexcept {
    return xml_input_texts_last != nullptr && xml_input_texts_last(&xml_input_match2) == 1;
}

// Reads go through the file get method of the input library, whatever method a
// caller had installed; it is put back after the read.
char *forward_to_fbuf(fbuf_t *fb, size_t *len) { return fbuf_get_xml(fb, len); }

// Where a frame's copies live: a short text in the buffer's own bytes (inside
// the read, so most elements cost no allocation), a longer one in a heap
// buffer that stays with its depth from one element to the next. A big heap
// buffer goes back when its element ends, so peak memory is what it was with
// a copy per text.
class CopyBuffer {
public:
    CopyBuffer() = default;
    CopyBuffer(const CopyBuffer &) = delete;
    CopyBuffer &operator=(const CopyBuffer &) = delete;
    ~CopyBuffer() { std::free(heap_); }

    // A NUL-terminated copy of text in the buffer, or null without memory.
    char *copy(const char *text) noexcept {
        const size_t size = std::strlen(text) + 1;
        char *to = small_;
        if (size > sizeof small_) {
            if (size > heap_room_) {
                std::free(heap_);
                heap_ = static_cast<char *>(std::malloc(size));
                heap_room_ = heap_ ? size : 0;
                if (!heap_) return nullptr;
            }
            to = heap_;
        }
        std::memcpy(to, text, size);
        length_ = size - 1;
        return to;
    }

    size_t length() const noexcept { return length_; }  // of the last copy

    void drop_if_big() noexcept {
        if (heap_room_ <= kKept) return;
        std::free(heap_);
        heap_ = nullptr;
        heap_room_ = 0;
    }

private:
    static constexpr size_t kKept = 4096;  // larger heap buffers are not kept past their element

    char small_[64];  // most names and texts of a definition file fit
    char *heap_ = nullptr;
    size_t heap_room_ = 0;
    size_t length_ = 0;
};

struct FrameCopies {
    CopyBuffer tag, attrs, text;
};

struct ReadCopies {
    FrameCopies at[ELP_FRAME_COUNT];
};

// The tag a frame was opened with and its length, so that a row lookup need
// not count it again (unless a handler put another tag in its place).
struct KnownTag {
    const char *tag;
    size_t length;
};

// No copies: the frames keep the input's texts.
struct NoCopies {};

// InPlace: the frames keep the input's texts. Then a read holds no copy
// buffers, whose kilobytes would reach stack pages that a cold load touches
// nowhere else, and tests nothing for them at each event.
template <bool InPlace>
class Read {
public:
    Read(fbuf_t *fb, const char *root_tag, const RowIndex &rows) noexcept
        : fb_(fb), root_tag_(root_tag), index_(rows), outer_(g_active_frames.load(std::memory_order_relaxed)), saved_(xml_set_get_method(forward_to_fbuf)) {
        g_active_frames.store(frames_, std::memory_order_relaxed);
    }
    ~Read() {
        xml_set_get_method(saved_);
        fbuf_close(fb_);
        g_active_frames.store(outer_, std::memory_order_relaxed);
    }
    Read(const Read &) = delete;
    Read &operator=(const Read &) = delete;

    int32_t run() noexcept { return seek_root() ? read_elements() : 0; }

private:
    bool next(int32_t *event, char **name, char **attrs) noexcept {
        *name = nullptr;
        if (attrs) *attrs = nullptr;
        return xml_input_match2(fb_, 0, event, name, attrs, &control_, nullptr) != 0;
    }

    // No row fires while the root is sought, nor for the root's own tag.
    bool seek_root() noexcept {
        int32_t event = 0;
        char *name = nullptr;
        for (;;) {
            control_ = 1;
            if (!next(&event, &name, nullptr)) return false;
            if (event == ELP_EVENT_OPEN && name && name[0] == root_tag_[0] && std::strcmp(name, root_tag_) == 0)
                break;
        }
        frames_[kBottom].event = ELP_EVENT_SENTINEL;
        frames_[kTopSentinel].event = ELP_EVENT_SENTINEL;
        set_top(kRoot);
        return true;
    }

    // Opens a frame above the top one. Nesting that would reach the top
    // sentinel, or a name that cannot be copied, ends the read. The frames
    // hold copies unless the input's texts last until the read ends: another
    // input library may reuse its texts at its next event.
    bool push(char *name, char *attrs, int32_t code) noexcept {
        if (top_ + 1 >= kTopSentinel || !name) return false;
        const int at = top_ + 1;
        elem_frame_t &f = frames_[at];
        if constexpr (InPlace) {
            f.tag = name;
            f.attrs = attrs;
            known_[at] = {name, std::strlen(name)};
        } else {
            FrameCopies &c = copies_.at[at];
            f.tag = c.tag.copy(name);
            f.attrs = attrs ? c.attrs.copy(attrs) : nullptr;
            if (!f.tag || (attrs && !f.attrs)) {
                note_out_of_memory();
                return false;
            }
            known_[at] = {f.tag, c.tag.length()};
        }
        f.event = code;
        set_top(at);
        return true;
    }

    // A text event's text for the top frame; null without memory for its copy.
    char *keep_text(char *text) noexcept {
        if constexpr (InPlace) return text;
        else return copies_.at[top_].text.copy(text);
    }

    // The top frame is reached through pointers kept beside its depth: the
    // element loop needs it at every event.
    void set_top(int at) noexcept {
        top_ = at;
        top_frame_ = &frames_[at];
        top_known_ = &known_[at];
    }

    // The rows of the top frame, whose event is Code.
    template <int32_t Code>
    [[gnu::always_inline]] int32_t dispatch() noexcept {
        return index_.dispatch<Code>(top_frame_, top_known_->tag, top_known_->length);
    }

    // The frame's texts are released: zeroed, their buffers kept for the next
    // element at this depth unless big.
    void pop() noexcept {
        *top_frame_ = elem_frame_t{};
        const int at = top_;
        set_top(at - 1);
        if constexpr (!InPlace) {
            FrameCopies &c = copies_.at[at];
            c.tag.drop_if_big();
            c.attrs.drop_if_big();
            c.text.drop_if_big();
        }
    }

    int32_t read_elements() noexcept {
        int32_t event = 0;
        char *name = nullptr;
        char *attrs = nullptr;
        for (;;) {
            if (!next(&event, &name, &attrs)) return 0;
            elem_frame_t &top = *top_frame_;
            top.event = event;
            int32_t r = 0;
            switch (event) {
                case ELP_EVENT_OPEN:
                    if (!push(name, attrs, ELP_EVENT_OPEN)) return 0;
                    r = dispatch<ELP_EVENT_OPEN>();
                    break;
                case ELP_EVENT_TEXT:
                    top.text = name ? keep_text(name) : nullptr;
                    if (name && !top.text) {
                        note_out_of_memory();
                        return 0;
                    }
                    r = dispatch<ELP_EVENT_TEXT>();
                    break;
                case ELP_EVENT_CLOSE:
                    if (top.tag && name && std::strcmp(top.tag, name) != 0) {
                        syslog(LOG_ERR, "Mismatched close tag %s", name);
                        return 0;
                    }
                    (void)dispatch<ELP_EVENT_CLOSE>();
                    if (failure_.failed()) return 0;
                    if (top_ == kRoot) return 1;
                    pop();
                    continue;
                case ELP_EVENT_EMPTY:
                    // Rows see an empty-element tag as a closing one.
                    if (!push(name, attrs, ELP_EVENT_CLOSE)) return 0;
                    r = dispatch<ELP_EVENT_CLOSE>();
                    pop();
                    break;
                default:
                    break;
            }
            // A value that a handler could not keep leaves its entry unsound: no entry
            // of this read closes after it.
            if (failure_.failed()) return 0;
            if (r == 1) return 1;
        }
    }

    fbuf_t *fb_;
    const char *root_tag_;
    const RowIndex &index_;
    elem_frame_t frames_[ELP_FRAME_COUNT] = {};
    [[no_unique_address]] std::conditional_t<InPlace, NoCopies, ReadCopies> copies_;
    KnownTag known_[ELP_FRAME_COUNT] = {};
    int top_ = kRoot;
    elem_frame_t *top_frame_ = &frames_[kRoot];
    KnownTag *top_known_ = &known_[kRoot];
    int32_t control_ = 0;
    elem_frame_t *outer_;
    xml_get_method_t saved_;
    FailureScope failure_{FailureScope::kRead};
};

}  // namespace

std::atomic<elem_frame_t *> g_active_frames{nullptr};

int32_t read_definition_file(const char *path, const char *root_tag, const RowIndex &rows) noexcept {
    if (!path || !root_tag) return 0;
    fbuf_t *fb;
    do {
        errno = 0;
        fb = fbuf_open(path);
    } while (!fb && errno == EINTR);
    if (!fb) {
        // A file that is not there for us is passed over; one that failed to
        // be read fails the load.
        (void)passed_over(path, errno);
        return 0;
    }
    if (input_texts_last()) return Read<true>(fb, root_tag, rows).run();
    return Read<false>(fb, root_tag, rows).run();
}

}  // namespace vorex::reader

int32_t dct_parse_xml(const char *path, const char *root_tag, const field_map_t *map) noexcept {
    if (!path || !root_tag || !map) return 0;
    const vorex::reader::RowIndex rows(map);
    // A read of the caller's own runs as loads do, one at a time: it swaps the
    // process-wide get method, and the handlers keep their notes per process.
    const std::lock_guard<vorex::reader::LoadMutex> hold(vorex::reader::load_mutex());
    return vorex::reader::read_definition_file(path, root_tag, rows);
}
