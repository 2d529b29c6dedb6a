// Attribute text split into words in place.
#include <cstring>

#include "xml_internal.h"

namespace {

using vorex::platform::xml::byte_class;
using vorex::platform::xml::kSpace;

bool separates(char c) { return c == '=' || byte_class(c) & kSpace; }

}  // namespace

int32_t xml_parse_attributes(char **words, int32_t capacity, char *text) {
    if (!words || capacity < 1) return 0;
    int32_t count = 0;
    for (char *p = text; p && count < capacity - 1;) {
        while (*p && separates(*p)) ++p;
        if (!*p) break;
        char *word = p;
        char *word_end;
        if (*p == '"' || *p == '\'') {
            word = p + 1;
            word_end = strchrnul(word, *p);
        } else {
            while (*p && !separates(*p)) ++p;
            word_end = p;
        }
        // The byte after the word (separator or closing quote) becomes its end.
        p = *word_end ? word_end + 1 : word_end;
        *vorex::platform::xml::decode_text(word, word, word_end, false) = '\0';
        words[count++] = word;
    }
    words[count] = nullptr;
    return count;
}
