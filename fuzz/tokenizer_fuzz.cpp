// Every event of the fuzzed bytes, read twice: once with attribute texts split
// into words, once with positions tracked and the control word taken from the
// input. A wrong answer traps, as a crash or a sanitizer report does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "vorex/platform/xml.h"

namespace {

// Pulls XML events from the input in two separate passes, each with its own buffer that it opens,
// reads until xml_input_match2 returns 0, and closes. The first checks that returned pointers stay
// within the buffer; the second checks that positions move sensibly.
void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The end itself counts as inside, because the terminator of a text that runs to the last byte
// sits there.
bool inside(const char *p, const char *begin, size_t len) { return p >= begin && p <= begin + len; }

void read_splitting(const uint8_t *data, size_t size) {
    fbuf_t *fb = fbuf_open_mem(reinterpret_cast<const char *>(data), size);
    check(fb != nullptr);
    size_t len = 0;
    const char *buf = fbuf_get_xml(fb, &len);
    int32_t event = 0, control = 0;
    char *name = nullptr, *attrs = nullptr;
    while (xml_input_match2(fb, 0, &event, &name, &attrs, &control, nullptr)) {
        check(control == 0);
        check(event == XML_EV_OPEN || event == XML_EV_TEXT || event == XML_EV_CLOSE ||
              event == XML_EV_EMPTY);
        check(name != nullptr || event == XML_EV_CLOSE);
        if (name) check(inside(name, buf, len) && inside(name + std::strlen(name), buf, len));
        if (attrs && (event == XML_EV_OPEN || event == XML_EV_EMPTY)) {
            check(inside(attrs, buf, len));
            char *words[5];
            for (int32_t capacity : {5, 2, 1}) {
                int32_t n = xml_parse_attributes(words, capacity, attrs);
                // One slot is kept for the closing null: capacity 5 allows four words, capacity 1
                // none, with words[0] null.
                check(n >= 0 && n <= (capacity > 0 ? capacity - 1 : 0) && words[n] == nullptr);
                for (int32_t i = 0; i < n; ++i) check(inside(words[i], buf, len));
            }
        }
        // Cleared so that a pointer from this event is not checked as the next one's.
        attrs = nullptr;
    }
    int32_t err = xml_input_error(fb);
    check(xml_error_text(err) != nullptr);
    // The end is final: another call still returns 0 and leaves the error as it was.
    check(xml_input_match2(fb, 0, &event, &name, &attrs, &control, nullptr) == 0);
    check(xml_input_error(fb) == err);
    fbuf_close(fb);
}

void read_tracking(const uint8_t *data, size_t size) {
    fbuf_t *fb = fbuf_open_mem(reinterpret_cast<const char *>(data), size);
    check(fb != nullptr);
    check(xml_input_track_positions(fb) == 1);
    int32_t event = 0;
    char *name = nullptr;
    uint32_t last_line = 1;
    for (size_t i = 0;; ++i) {
        // The input's low bits are reused in a cycle: with three bytes, event 4 takes data[1].
        // Empty input gives 0 and avoids a modulo by zero.
        int32_t control = size ? data[i % size] & 1 : 0;
        int32_t more = xml_input_match2(fb, 0, &event, &name, nullptr, &control, nullptr);
        uint32_t line = 0, column = 0;
        check(xml_input_position(fb, &line, &column) == 1);
        // Lines may not go backwards. Columns start at 1 and may stand one past the last byte, so
        // ten bytes allow column 11. This is checked after the final call too.
        check(line >= last_line && column >= 1 && column <= size + 1);
        last_line = line;
        if (!more) break;
    }
    fbuf_close(fb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    read_splitting(data, size);
    read_tracking(data, size);
    return 0;
}
