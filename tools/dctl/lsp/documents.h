// The texts the editor holds open, by URI, and the files of the tree as the
// editor sees them: an open text stands in for its file.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace dctl {

// The protocol's messages, for every file of the server.
using json = nlohmann::json;

struct Document {
    std::string uri, path, canonical, text;
    uint64_t generation = 0;  // new for every text it holds, in this server
};

// The path of a file: URI; empty for any other scheme.
std::string uri_path(std::string_view uri);
std::string path_uri(std::string_view path);
// The path with links and dots resolved as far as it exists; the path itself when that fails.
std::string canonical(const std::string &path);

class Documents {
  public:
    // The document that params' textDocument names; null when it is not open.
    Document *find(const json &params);
    // Opens (or opens again) a textDocument item; null when its URI is no file's.
    Document *open(const json &item);
    // Forgets the document of uri; false when it was not open.
    bool close(const std::string &uri);
    // After its text changed.
    void changed(Document &d) { d.generation = ++generation_; }

    // The document open by uri; null when none.
    const Document *at(const std::string &uri) const;
    std::vector<const Document *> all() const;

    // The open document of a file, whatever path names it; null when none.
    const Document *open_at(const std::string &file) const;
    // The open text of a file, else what the file holds.
    std::string text_of(const std::string &file) const;
    // The URI the editor opened a file by, else one made from its path.
    std::string uri_of(const std::string &file) const;

  private:
    std::map<std::string, Document> docs_;  // by URI
    uint64_t generation_ = 0;
};

// The texts of files as the documents have them, each read once, for a
// request that places names in many files.
class TextCache {
  public:
    explicit TextCache(const Documents &documents) : documents_(documents) {}
    const std::string &of(const std::string &file);

  private:
    const Documents &documents_;
    std::map<std::string, std::string> texts_;
};

}  // namespace dctl
