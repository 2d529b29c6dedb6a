// Every --json document is valid JSON, whatever bytes the definition files hold.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dctl_run.h"
#include "support/test_support.h"
#include "writers/utf8.h"

namespace {

// A strict reader of one JSON document: it only says whether the text is one.
class JsonCheck {
  public:
    explicit JsonCheck(std::string_view t) : t_(t) {}

    bool document() {
        space();
        if (!value(0)) return false;
        space();
        return i_ == t_.size();
    }

  private:
    bool value(int depth) {
        if (depth > 64 || i_ >= t_.size()) return false;
        char c = t_[i_];
        if (c == '{') return members(depth);
        if (c == '[') return elements(depth);
        if (c == '"') return string();
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        for (std::string_view word : {"true", "false", "null"})
            if (t_.substr(i_, word.size()) == word) {
                i_ += word.size();
                return true;
            }
        return false;
    }

    bool members(int depth) {
        ++i_;
        space();
        if (eat('}')) return true;
        do {
            space();
            if (!string()) return false;
            space();
            if (!eat(':')) return false;
            space();
            if (!value(depth + 1)) return false;
            space();
        } while (eat(','));
        return eat('}');
    }

    bool elements(int depth) {
        ++i_;
        space();
        if (eat(']')) return true;
        do {
            space();
            if (!value(depth + 1)) return false;
            space();
        } while (eat(','));
        return eat(']');
    }

    bool string() {
        if (!eat('"')) return false;
        while (i_ < t_.size()) {
            unsigned char c = static_cast<unsigned char>(t_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++i_ >= t_.size()) return false;
                char e = t_[i_];
                if (e == 'u') {
                    for (int k = 1; k <= 4; ++k)
                        if (i_ + k >= t_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(t_[i_ + k])))
                            return false;
                    i_ += 5;
                    continue;
                }
                if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return false;
                ++i_;
                continue;
            }
            size_t n = dctl::utf8_length(t_, i_);
            if (n == 0) return false;
            i_ += n;
        }
        return false;
    }

    bool number() {
        size_t start = i_;
        eat('-');
        while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
        return i_ > start && t_[i_ - 1] != '-';
    }

    void space() {
        while (i_ < t_.size() &&
               (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\t' || t_[i_] == '\r'))
            ++i_;
    }

    bool eat(char c) {
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    std::string_view t_;
    size_t i_ = 0;
};

TEST(JsonCheck, TellsDocumentsFromNearMisses) {
    struct Case {
        std::string_view text;
        bool ok;
    };
    const Case kCases[] = {
        {"{}", true},           {"{\"a\": [1, -2, \"x\\n\\u00e9\", null, true]}", true},
        {"{\"a\": 1,}", false}, {"[1 2]", false},
        {"\"a\x01\"", false},   {"\"\xff\"", false},
        {"{} {}", false},       {"\"\\x\"", false},
        {"-", false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(JsonCheck(c.text).document(), c.ok);
    }
}

TEST(DctlJson, HostileNamesStayValidJson) {
    vorex::test::TempTree tree;
    // Quotes, a backslash, control bytes and bytes that are not UTF-8, in names,
    // texts, init lines, permission names and help texts.
    const std::string odd = "a\"b\\c\x01\x1f\x7f\xff\xc3(\xe2\x82\xac";
    auto element = [&](const std::string &tag) { return "<" + tag + ">" + odd + "</" + tag + ">"; };
    tree.write("usr/lib/dd/base.dml",
               "<definitions><daemon-table><daemon-entry><name>tstoddd</name>" +
                   element("ui-name") + element("description") + element("binary") +
                   "<init-passthru>" + element("init-line") + "</init-passthru>" +
                   "<product>vx480 " + odd + "</product></daemon-entry></daemon-table>" +
                   "<require-table><require-entry>" + element("name") + element("help") +
                   "</require-entry></require-table></definitions>\n");
    // A tag of control bytes, for the messages of check.
    const std::string tag = "bin\x01ry" + odd.substr(6);
    tree.write("odd.dml", "<daemon-table><daemon-entry><name>x</name><" + tag + ">x</" + tag +
                              "></daemon-entry></daemon-table>\n");
    const std::vector<std::vector<std::string>> kCommands = {
        {"list"},
        {"list", "--unsupported"},
        {"show", "tstoddd"},
        {"perms"},
        {"perms", "encode", "0x1"},
        {"perms", "decode", odd},
        {"perms", "test", odd, "1"},
        {"check"},
        {"check", tree.path("odd.dml")},
    };
    for (const auto &command : kCommands) {
        std::vector<std::string> args = {"--root", tree.root(), "--json"};
        args.insert(args.end(), command.begin(), command.end());
        SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
        dctl::test::Run r = dctl::test::run_dctl(args);
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
        ASSERT_FALSE(r.out.empty()) << r.err;
        EXPECT_TRUE(JsonCheck(r.out).document()) << r.out;
    }
}

}  // namespace
