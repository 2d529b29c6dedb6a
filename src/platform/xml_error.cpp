// Why reading stopped, as a code and as fixed text.
#include "xml_internal.h"

int32_t xml_input_error(const fbuf_t *fb) { return fb ? fb->error : XML_ERR_NO_INPUT; }

const char *xml_error_text(int32_t code) {
    // clang-format off
    switch (code) {
        case XML_ERR_NONE: return "no error";
        case XML_ERR_NO_INPUT: return "no input";
        case XML_ERR_UNTERMINATED_TAG: return "unterminated tag";
        case XML_ERR_UNTERMINATED_COMMENT: return "unterminated comment";
        case XML_ERR_UNTERMINATED_CDATA: return "unterminated CDATA section";
        case XML_ERR_UNTERMINATED_PI: return "unterminated processing instruction";
        case XML_ERR_UNTERMINATED_DOCTYPE: return "unterminated DOCTYPE declaration";
        case XML_ERR_NUL_IN_MARKUP: return "NUL byte in markup";
        case XML_ERR_BAD_NAME: return "'<' not followed by a name";
        case XML_ERR_BAD_MARKUP: return "unknown markup declaration";
        case XML_ERR_BAD_TAG: return "malformed tag";
    }
    // clang-format on
    return "unknown error";
}
