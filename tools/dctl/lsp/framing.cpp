/*
 * Cuts a stream of bytes into messages. fill() appends what the source gives to buf_, and the
 * other methods consume it by moving pos_ forward. next() reads header lines up to a blank one,
 * then takes the body whole or refuses it. When a refusal leaves the end of the message unknown,
 * lost_ makes the following call search for a new header first. length() speaks of the latest call
 * to next().
 */
#include "lsp/framing.h"

#include <algorithm>
#include <cctype>

namespace dctl {

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kMaxHeaderLine = 4096;
constexpr size_t kMaxHeaderLines = 64;

// Only s is lowered, so word must be given in lower case.
bool iequal_prefix(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
    return true;
}

// The decimal value after "Content-Length:", or false when it is not one.
bool content_length(const std::string &line, size_t &out) {
    constexpr std::string_view name = "content-length:";
    if (!iequal_prefix(line, name)) return false;
    size_t i = name.size();
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return false;
    size_t v = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        // Up to this limit v * 10 + 9 still fits in size_t, so the next step cannot wrap round.
        if (v > (SIZE_MAX - 9) / 10) return false;
        v = v * 10 + size_t(line[i] - '0');
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Anything but blanks after the digits refuses the value, as in "12a".
    if (i != line.size()) return false;
    out = v;
    return true;
}
}  // namespace

FrameReader::FrameReader(Source source, size_t max_body)
    : source_(std::move(source)), max_body_(max_body) {}

bool FrameReader::fill() {
    if (ended_) return false;
    if (pos_ == buf_.size()) {
        buf_.clear();
        // Consumed bytes are dropped at no cost when nothing follows them; otherwise they are
        // erased only past kChunk, so that small reads do not shift the buffer each time.
        pos_ = 0;
    } else if (pos_ > kChunk) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    size_t old = buf_.size();
    buf_.resize(old + kChunk);
    size_t n = source_(buf_.data() + old, kChunk);
    buf_.resize(old + std::min(n, kChunk));
    // The end is remembered, and the source is not called again after it has returned 0.
    if (n == 0) ended_ = true;
    return n > 0;
}

bool FrameReader::line(std::string &out, bool &too_long) {
    out.clear();
    too_long = false;
    for (;;) {
        size_t nl = buf_.find('\n', pos_);
        size_t end = nl == std::string::npos ? buf_.size() : nl;
        // Takes at most one byte over the bound, enough to notice an overlong line: at 4096 bytes
        // held one more is added, the line is marked and cut back. The rest is consumed without
        // being stored.
        size_t take = std::min(end - pos_, kMaxHeaderLine + 1 - std::min(out.size(), kMaxHeaderLine + 1));
        out.append(buf_, pos_, take);
        if (out.size() > kMaxHeaderLine) {
            too_long = true;
            out.resize(kMaxHeaderLine);
        }
        if (nl != std::string::npos) {
            pos_ = nl + 1;
            // A line may end in "\n" alone as well as in "\r\n".
            if (!out.empty() && out.back() == '\r') out.pop_back();
            return true;
        }
        pos_ = buf_.size();
        if (!fill()) return false;
    }
}

bool FrameReader::resynchronise() {
    constexpr std::string_view word = "content-length:";
    for (;;) {
        // Stops with pos_ on the word itself, so next() reads it as an ordinary header line. Up to
        // 14 bytes stay unread, since the word may be split between two reads.
        for (; buf_.size() - pos_ >= word.size(); ++pos_)
            if (iequal_prefix(std::string_view(buf_).substr(pos_, word.size()), word)) return true;
        // What is left may be the start of the word.
        if (!fill()) return false;
    }
}

// Goes buffer by buffer, so a passed-over body is never held whole.
bool FrameReader::skip(size_t n) {
    while (n > 0) {
        if (pos_ == buf_.size() && !fill()) return false;
        size_t take = std::min(n, buf_.size() - pos_);
        pos_ += take;
        n -= take;
    }
    return true;
}

Frame FrameReader::next(std::string &body) {
    body.clear();
    length_ = 0;
    if (lost_ && !resynchronise()) return Frame::kEnd;
    lost_ = false;
    std::string text;
    bool have_length = false, one_length = true, bad = false, too_long = false;
    size_t lines = 0;
    // Blank lines between messages are passed over.
    for (;;) {
        if (!line(text, too_long)) return Frame::kEnd;
        if (!text.empty()) break;
    }
    do {
        // Whatever this is, it is no header of ours: its end cannot be known.
        if (++lines > kMaxHeaderLines) {
            lost_ = true;
            return Frame::kBadHeader;
        }
        // An overlong line spoils the block but not the count: reading goes on, as a good length
        // still lets the body be skipped below.
        if (too_long) bad = true;
        size_t v = 0;
        if (content_length(text, v)) {
            // The same length given twice is accepted; 10 and then 12 is not.
            if (have_length && v != length_) one_length = false;
            have_length = true;
            length_ = v;
        } else if (iequal_prefix(text, "content-length")) {
            // A length line that does not parse refuses the block even when another one is good.
            one_length = false;
        }
        if (!line(text, too_long)) return Frame::kEnd;
    } while (!text.empty());
    if (!have_length || !one_length) {
        lost_ = true;
        return Frame::kBadHeader;
    }
    // Passing over a body this long would be waiting on a length nobody checks.
    if (length_ > max_body_) {
        lost_ = true;
        return Frame::kTooLarge;
    }
    // The length is known and within the bound here, so the reader stays in step and need not
    // search.
    if (bad) return skip(length_) ? Frame::kBadHeader : Frame::kEnd;
    // A length of 0 skips the loop and gives a message with an empty body.
    while (body.size() < length_) {
        if (pos_ == buf_.size() && !fill()) {
            body.clear();
            return Frame::kEnd;
        }
        size_t take = std::min(length_ - body.size(), buf_.size() - pos_);
        body.append(buf_, pos_, take);
        pos_ += take;
    }
    return Frame::kMessage;
}

std::string frame(const std::string &body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace dctl
