// strupper, strcreplace and snprintf_safe: results, bounds and terminators.
#include "vorex/platform/strutil.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Bytes outside the region a call may touch keep this value.
constexpr char kGuard = '\x5a';

// The result is the number of bytes stored without the NUL, not the length the full text would
// have had, as snprintf reports it. "hello world" into 5 bytes gives 4, not 11.
TEST(SnprintfSafe, ReturnsWhatItStoredAndStaysInBounds) {
    struct Case {
        size_t size;
        const char *text;
        int result;
        std::string_view stored;
    };
    constexpr Case kCases[] = {
        {16, "abc", 3, "abc"},  // fits
        {4, "abc", 3, "abc"},   // fits exactly with its NUL
        {3, "abc", 2, "ab"},    // cut by one
        {2, "abcdef", 1, "a"},  //
        {1, "abc", 0, ""},      // room for the NUL only
        {1, "", 0, ""},         //
        {8, "", 0, ""},         //
        {5, "hello world", 4, "hell"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.size));
        std::array<char, 32> buf;
        // With every byte preset, a missing NUL lets the text run on into guard bytes, and a write
        // past the given size changes one of them.
        buf.fill(kGuard);
        EXPECT_EQ(snprintf_safe(buf.data(), c.size, "%s", c.text), c.result);
        EXPECT_EQ(std::string_view(buf.data()), c.stored);
        // The check starts at the given size, not after the NUL: bytes between the two belong to
        // the call.
        for (size_t i = c.size; i < buf.size(); ++i) ASSERT_EQ(buf[i], kGuard) << "byte " << i;
    }
}

TEST(SnprintfSafe, SizeZeroWritesNothing) {
    char buf[4] = {kGuard, kGuard, kGuard, kGuard};
    // Size 0 leaves no room even for a NUL, so the first byte has to keep its value. For the same
    // reason a null buffer is accepted with this size.
    EXPECT_EQ(snprintf_safe(buf, 0, "%s", "abc"), 0);
    EXPECT_EQ(buf[0], kGuard);
    EXPECT_EQ(snprintf_safe(nullptr, 0, "%d", 12345), 0);
}

TEST(SnprintfSafe, FormatsArgumentsLikeSnprintf) {
    char buf[64];
    EXPECT_EQ(snprintf_safe(buf, sizeof buf, "%s:%d:%x", "f", -12, 255u), 8);
    EXPECT_STREQ(buf, "f:-12:ff");
    // Padding counts as stored text: five columns, a bar, three columns and a bar make 10.
    EXPECT_EQ(snprintf_safe(buf, sizeof buf, "%5s|%-3d|", "ab", 7), 10);
    EXPECT_STREQ(buf, "   ab|7  |");
}

// The way callers build a list: advance by the result, pass the room left.
TEST(SnprintfSafe, AdvancingByTheResultNeverPassesTheEnd) {
    // The full list has 12 bytes and needs 13 with its NUL, so each size here cuts it. With size
    // 5, "ab " advances by 3, "cd " is cut to "c" and advances by 1, and the last two words find
    // room for the NUL only and add 0. That leaves pos at 4 and the text "ab c".
    for (size_t size = 1; size <= 12; ++size) {
        SCOPED_TRACE(size);
        std::array<char, 16> buf;
        buf.fill(kGuard);
        size_t pos = 0;
        for (const char *word : {"ab", "cd", "ef", "gh"})
            pos += static_cast<size_t>(snprintf_safe(buf.data() + pos, size - pos, "%s ", word));
        // As pos stays below size, size - pos is at least 1. Past the end the unsigned difference
        // would wrap to a huge room.
        EXPECT_LT(pos, size);
        EXPECT_EQ(std::strlen(buf.data()), pos);
        EXPECT_EQ(std::string(buf.data()), std::string("ab cd ef gh ").substr(0, size - 1));
        for (size_t i = size; i < buf.size(); ++i) ASSERT_EQ(buf[i], kGuard);
    }
}

// A wide character that the C locale cannot encode makes the formatting fail.
TEST(SnprintfSafe, EncodingErrorStoresTheEmptyText) {
    const wchar_t unencodable[] = {0xe9, 0};
    char buf[16];
    std::memset(buf, kGuard, sizeof buf);
    // The failure gives 0 and not a negative number, which a caller that adds the result to a
    // size_t position would turn into a huge step. The "ab" in front of the bad character is
    // dropped as well.
    EXPECT_EQ(snprintf_safe(buf, sizeof buf, "ab%lscd", unencodable), 0);
    EXPECT_STREQ(buf, "");
}

TEST(SnprintfSafe, LongOutputIsCutNotCounted) {
    std::string big(5000, 'x');
    char buf[100];
    // The full output would be 10000 bytes; 99 and the NUL fit.
    EXPECT_EQ(snprintf_safe(buf, sizeof buf, "%s%s", big.c_str(), big.c_str()), 99);
    EXPECT_EQ(std::string(buf), big.substr(0, 99));
}

TEST(Strupper, WholeTextOrFirstCharacter) {
    struct Case {
        const char *in;
        // Nonzero raises the whole text, 0 its first character alone.
        int whole;
        const char *out;
    };
    constexpr Case kCases[] = {
        {"dae_routed", 1, "DAE_ROUTED"},
        {"dae_x-y", 1, "DAE_X-Y"},
        {"MiXeD 09_z", 1, "MIXED 09_Z"},
        {"", 1, ""},
        {"routing process", 0, "Routing process"},
        {"already", 0, "Already"},
        {"9lives", 0, "9lives"},
        {"", 0, ""},
        {"caf\xc3\xa9", 1, "CAF\xc3\xa9"},  // only ASCII letters change
        {"`az{@AZ[", 1, "`AZ{@AZ["},        // the neighbours of the letter ranges stay
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.in);
        // The function writes in place, so each case works on a copy: a string literal must not be
        // modified.
        std::string text = c.in;
        EXPECT_EQ(strupper(text.data(), c.whole), text.data()) << "returns its argument";
        EXPECT_EQ(text, c.out);
    }
    EXPECT_EQ(strupper(nullptr, 1), nullptr);
}

// Every byte value at every place of texts of every length up to a few words:
// each byte is raised exactly as alone, whatever its neighbours.
TEST(Strupper, EveryByteAtEveryPlaceAsAlone) {
    // Plain ASCII ranges, not toupper, so the locale has no say in what is expected.
    auto alone = [](unsigned char c) {
        return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c);
    };
    for (size_t n = 1; n <= 40; ++n) {
        for (size_t at = 0; at < n; ++at) {
            // Byte 0 is left out because it would end the text early.
            for (int byte = 1; byte < 256; ++byte) {
                // The filler is a lower-case letter itself, so the neighbours have to change too,
                // whatever the byte among them does.
                std::string text(n, 'q');
                text[at] = char(byte);
                std::string want;
                for (char c : text) want += alone(static_cast<unsigned char>(c));
                strupper(text.data(), 1);
                // The loops make 209100 calls, 255 for each of 820 places. The first mismatch is
                // reported and ends the test, so one fault does not fill the log.
                if (text != want) {
                    ADD_FAILURE() << "length " << n << ", byte " << byte << " at " << at << ": "
                                  << text;
                    return;
                }
            }
        }
    }
}

TEST(Strcreplace, ReplacesEveryListedByte) {
    struct Case {
        const char *in;
        // A set of single bytes, not a text to search for: "-. " replaces a hyphen, a dot or a
        // space wherever one stands.
        const char *chars;
        char with;
        const char *out;
    };
    constexpr Case kCases[] = {
        {"ui-hook-skip", "-", '_', "ui_hook_skip"},
        {"-a--b-", "-", '_', "_a__b_"},
        {"no hyphen", "-", '_', "no hyphen"},
        {"a-b.c d", "-. ", '_', "a_b_c_d"},
        {"abc", "", '_', "abc"},
        {"", "-", '_', ""},
        {"a_b", "_", '_', "a_b"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        EXPECT_EQ(strcreplace(text.data(), c.chars, c.with), text.data());
        EXPECT_EQ(text, c.out);
    }
    EXPECT_EQ(strcreplace(nullptr, "-", '_'), nullptr);
    std::string text = "a-b";
    // A null set acts like an empty one: nothing is replaced and the text is still returned.
    EXPECT_EQ(strcreplace(text.data(), nullptr, '_'), text.data());
    EXPECT_EQ(text, "a-b");
}

}  // namespace
