// The events of an input as one line of text, for tables of cases:
//   <a>  <a|k="v">  <a/>  <a|x/>  </a>  </>  [text]   then  end  or  error:<kind>
// Line ends, tabs and other control bytes in texts are written as escapes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "vorex/platform/xml.h"

namespace vorex::test {

inline const char *error_kind(int32_t code) {
    switch (code) {
        case XML_ERR_NONE:
            return "none";
        case XML_ERR_NO_INPUT:
            return "noinput";
        case XML_ERR_UNTERMINATED_TAG:
            return "tag";
        case XML_ERR_UNTERMINATED_COMMENT:
            return "comment";
        case XML_ERR_UNTERMINATED_CDATA:
            return "cdata";
        case XML_ERR_UNTERMINATED_PI:
            return "pi";
        case XML_ERR_UNTERMINATED_DOCTYPE:
            return "doctype";
        case XML_ERR_NUL_IN_MARKUP:
            return "nul";
        case XML_ERR_BAD_NAME:
            return "name";
        case XML_ERR_BAD_MARKUP:
            return "markup";
        case XML_ERR_BAD_TAG:
            return "badtag";
        default:
            return "?";
    }
}

inline std::string escaped(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

struct TraceOptions {
    bool skim = false;       // control word 1 before every call
    bool no_attrs = false;   // attrs argument null, as while a root is sought
    bool positions = false;  // "@line:col" after every event and the end
};

// One event in the notation above.
inline std::string event_text(int32_t event, const char *name, const char *attrs) {
    std::string n = name ? name : "";
    std::string a = attrs ? std::string("|") + attrs : "";
    switch (event) {
        case XML_EV_OPEN:
            return "<" + n + a + ">";
        case XML_EV_EMPTY:
            return "<" + n + a + "/>";
        case XML_EV_CLOSE:
            return "</" + n + ">";
        case XML_EV_TEXT:
            return "[" + escaped(n) + "]";
        default:
            return "?" + std::to_string(event);
    }
}

// Reads fb to its end; checks on the way that the control word is 0 after
// every event and that a failed handle stays failed.
inline std::string trace_events(fbuf_t *fb, TraceOptions opt = {}) {
    std::string out;
    auto position = [&] {
        uint32_t line = 0, column = 0;
        if (opt.positions && xml_input_position(fb, &line, &column))
            out += "@" + std::to_string(line) + ":" + std::to_string(column);
    };
    for (;;) {
        int32_t event = -1;
        char *name = nullptr;
        char *attrs = nullptr;
        int32_t control = opt.skim ? 1 : 0;
        if (!xml_input_match2(fb, 0, &event, &name, opt.no_attrs ? nullptr : &attrs, &control,
                              nullptr))
            break;
        if (control != 0) return out + " control-not-cleared";
        out += event_text(event, name, attrs);
        position();
        out += ' ';
    }
    int32_t err = xml_input_error(fb);
    out += err == XML_ERR_NONE ? std::string("end") : std::string("error:") + error_kind(err);
    position();
    int32_t event = 0;
    char *name = nullptr;
    int32_t control = 0;
    if (xml_input_match2(fb, 0, &event, &name, nullptr, &control, nullptr) != 0 ||
        xml_input_error(fb) != err)
        out += " did-not-stay-at-0";
    return out;
}

inline std::string trace_events(std::string_view xml, TraceOptions opt = {}) {
    fbuf_t *fb = fbuf_open_mem(xml.data(), xml.size());
    if (!fb) return "no handle";
    if (opt.positions && !xml_input_track_positions(fb)) {
        fbuf_close(fb);
        return "no positions";
    }
    std::string out = trace_events(fb, opt);
    fbuf_close(fb);
    return out;
}

}  // namespace vorex::test
