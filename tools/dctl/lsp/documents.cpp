/*
 * Keeps the open texts by URI and translates between URIs, paths and contents. A file is matched
 * to an open document by canonical path, so different spellings of one path meet; text_of and
 * uri_of ask for that match first and turn to the disk or to a made URI only without one. One
 * counter numbers the texts of all documents, so a document closed and opened again does not get
 * its old generation back.
 */
#include "lsp/documents.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "writers/uri_escape.h"

namespace dctl {

namespace {

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string uri_path(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (!uri.starts_with(scheme)) return "";
    uri.remove_prefix(scheme.size());
    // Removes the nine letters of the host and leaves the slash: "localhost/a" becomes "/a".
    if (uri.starts_with("localhost/")) uri.remove_prefix(9);
    if (!uri.starts_with("/")) return "";
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        int h, l;
        // A percent sign without two hex digits after it is kept as it stands. "%20" gives 2 * 16
        // + 0 = 32, a space.
        if (uri[i] == '%' && i + 2 < uri.size() && (h = hex(uri[i + 1])) >= 0 &&
            (l = hex(uri[i + 2])) >= 0) {
            out += char(h * 16 + l);
            i += 2;
        } else {
            out += uri[i];
        }
    }
    // "%00" decodes to a NUL, at which the system's file calls would cut the path short.
    if (out.find('\0') != std::string::npos) return "";
    return out;
}

std::string path_uri(std::string_view path) { return "file://" + uri_escape(path); }

std::string canonical(const std::string &path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

// Throws when params lacks textDocument or uri; null means only that the document is not open.
Document *Documents::find(const json &params) {
    auto it = docs_.find(params.at("textDocument").at("uri").get<std::string>());
    return it == docs_.end() ? nullptr : &it->second;
}

Document *Documents::open(const json &item) {
    Document d;
    d.uri = item.at("uri").get<std::string>();
    d.path = uri_path(d.uri);
    if (d.path.empty()) return nullptr;
    d.canonical = canonical(d.path);
    d.text = item.at("text").get<std::string>();
    d.generation = ++generation_;
    // std::move is only a cast here, so d.uri is still whole when it serves as the key. The
    // pointer stays good until the document is closed, as map nodes do not move.
    return &(docs_[d.uri] = std::move(d));
}

bool Documents::close(const std::string &uri) { return docs_.erase(uri) > 0; }

const Document *Documents::at(const std::string &uri) const {
    auto it = docs_.find(uri);
    return it == docs_.end() ? nullptr : &it->second;
}

std::vector<const Document *> Documents::all() const {
    std::vector<const Document *> out;
    for (const auto &[uri, d] : docs_) out.push_back(&d);
    return out;
}

// The reference outlasts later insertions, but the text does not follow later edits, so a cache
// should not outlive its request.
const std::string &TextCache::of(const std::string &file) {
    auto it = texts_.find(file);
    if (it == texts_.end()) it = texts_.emplace(file, documents_.text_of(file)).first;
    return it->second;
}

const Document *Documents::open_at(const std::string &file) const {
    std::string c = canonical(file);
    for (const auto &[uri, d] : docs_)
        if (d.canonical == c) return &d;
    return nullptr;
}

// A file that cannot be read gives an empty text, not an error.
std::string Documents::text_of(const std::string &file) const {
    if (const Document *d = open_at(file)) return d->text;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Documents::uri_of(const std::string &file) const {
    if (const Document *d = open_at(file)) return d->uri;
    return path_uri(canonical(file));
}

}  // namespace dctl
