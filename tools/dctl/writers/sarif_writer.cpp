#include "writers/sarif_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "writers/source_text.h"
#include "writers/uri_escape.h"

namespace dctl {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

fs::path absolute_path(const std::string &p) {
    std::error_code ec;
    fs::path a = fs::absolute(p.empty() ? "." : p, ec);
    return (ec ? fs::path(p) : a).lexically_normal();
}

// The part of path below base, or nothing when path is not below it.
std::optional<std::string> below(const fs::path &path, const fs::path &base) {
    fs::path rel = path.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    std::string s = rel.generic_string();
    if (s == ".") s.clear();
    return s;
}

std::string directory_uri(const fs::path &dir) {
    std::string s = dir.generic_string();
    if (s.empty() || s.back() != '/') s += '/';
    return "file://" + uri_escape(s);
}

// Artifacts below the root are named from it, others from the working
// directory, and the rest by their whole path.
class Artifacts {
  public:
    explicit Artifacts(const std::string &root)
        : root_(absolute_path(root)), work_(absolute_path(".")) {}

    json location(const std::string &file) {
        fs::path p = absolute_path(file);
        // A directory keeps its closing "/", as the problems name it.
        const bool dir = !file.empty() && file.back() == '/';
        auto uri = [&](std::string rel) {
            return uri_escape(rel + (dir && !rel.empty() ? "/" : ""));
        };
        if (auto rel = below(p, root_)) {
            used_root_ = true;
            return {{"uri", uri(*rel)}, {"uriBaseId", "ROOT"}};
        }
        if (auto rel = below(p, work_)) {
            used_work_ = true;
            return {{"uri", uri(*rel)}, {"uriBaseId", "WORKDIR"}};
        }
        return {{"uri", "file://" + uri(p.generic_string())}};
    }

    json bases() const {
        json b = json::object();
        if (used_root_)
            b["ROOT"] = {
                {"uri", directory_uri(root_)},
                {"description", {{"text", "The install prefix that the tree lies below."}}}};
        if (used_work_)
            b["WORKDIR"] = {{"uri", directory_uri(work_)},
                            {"description", {{"text", "The directory dctl ran in."}}}};
        return b;
    }

  private:
    fs::path root_, work_;
    bool used_root_ = false, used_work_ = false;
};

// The files' texts, each read once, for the columns and the fixes.
class Sources {
  public:
    // Regular files only: a fifo would wait for a writer.
    const std::string *text(const std::string &file) {
        auto [it, fresh] = texts_.try_emplace(file);
        struct stat st;
        if (fresh && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            it->second = file_text(file);
        return it->second ? &*it->second : nullptr;
    }

  private:
    std::map<std::string, std::optional<std::string>> texts_;
};

// The line (1-based) and UTF-16 column (1-based) of a byte of text.
std::pair<uint32_t, uint32_t> position_of(std::string_view text, size_t offset) {
    uint32_t line = 1;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string_view::npos && nl < offset;
         start = nl + 1)
        ++line;
    return {line, utf16_column(text.substr(start), offset - start) + 1};
}

// What a place covers: its tag or word; the whole file for a problem of the
// file; the file's start when it is no text that can be read (a directory, a
// name of no file), or the place as written when the file changed since.
json place_region(const std::string *text, const Place &p) {
    if (!text) {
        if (p.line == 0) return {{"byteOffset", 0}, {"byteLength", 0}};
        return {{"startLine", p.line}, {"startColumn", std::max<uint32_t>(p.column, 1)}};
    }
    if (p.line == 0) {
        uint32_t lines = uint32_t(std::ranges::count(*text, '\n')) +
                         (text->empty() || text->back() == '\n' ? 0 : 1);
        return {{"startLine", 1}, {"endLine", std::max<uint32_t>(lines, 1)}};
    }
    std::string_view line = line_of(*text, p.line);
    if (line.data() == nullptr)
        return {{"startLine", p.line}, {"startColumn", std::max<uint32_t>(p.column, 1)}};
    auto [begin, end] = place_span(line, p.column);
    return {{"startLine", p.line},
            {"startColumn", utf16_column(line, begin) + 1},
            {"endColumn", utf16_column(line, end) + 1}};
}

json region(std::string_view text, size_t begin, size_t end) {
    auto [line, column] = position_of(text, begin);
    auto [end_line, end_column] = position_of(text, end);
    json r = {{"startLine", line}, {"startColumn", column}, {"endColumn", end_column}};
    if (end_line != line) r["endLine"] = end_line;
    return r;
}

json rules() {
    json out = json::array();
    for (const KindInfo &k : diagnostic_kinds())
        out.push_back({{"id", k.id},
                       {"name", k.name},
                       {"shortDescription", {{"text", k.summary}}},
                       {"fullDescription", {{"text", k.help}}},
                       {"help", {{"text", k.help}}}});
    return out;
}

std::string_view level(Severity s) {
    return s == Severity::kError ? "error" : s == Severity::kWarning ? "warning" : "note";
}

}  // namespace

bool fails_check(const Diagnostic &d, bool strict) {
    return d.severity == Severity::kError || (strict && d.severity == Severity::kWarning);
}

std::string render_sarif(const SarifRun &run) {
    Artifacts artifacts(run.root);
    Sources sources;
    json results = json::array();
    for (const Diagnostic &d : *run.problems) {
        const KindInfo &k = kind_info(d.kind);
        json physical = {{"artifactLocation", artifacts.location(display_path(d.place.file))}};
        const std::string *text = sources.text(d.place.file);
        physical["region"] = place_region(text, d.place);
        json r = {{"ruleId", k.id},
                  {"ruleIndex", static_cast<size_t>(d.kind)},
                  {"level", level(d.severity)},
                  {"message", {{"text", d.message}}},
                  {"locations", json::array({{{"physicalLocation", physical}}})},
                  {"properties", {{"fails", fails_check(d, run.strict)}}}};
        if (d.related.line) {
            json related = {{"artifactLocation", artifacts.location(display_path(d.related.file))},
                            {"region", place_region(sources.text(d.related.file), d.related)}};
            r["relatedLocations"] =
                json::array({{{"id", 0},
                              {"physicalLocation", related},
                              {"message", {{"text", "the definition that the library keeps"}}}}});
        }
        if (d.fix && text) {
            json replacements = json::array();
            for (auto [begin, end] : fix_ranges(*text, d.place, *d.fix))
                replacements.push_back({{"deletedRegion", region(*text, begin, end)},
                                        {"insertedContent", {{"text", d.fix->meant}}}});
            if (!replacements.empty())
                r["fixes"] = json::array(
                    {{{"description", {{"text", fix_title(*d.fix)}}},
                      {"artifactChanges",
                       json::array({{{"artifactLocation", physical["artifactLocation"]},
                                     {"replacements", replacements}}})}}});
        }
        results.push_back(std::move(r));
    }
    json run_json = {{"tool",
                      {{"driver",
                        {{"name", "dctl"},
                         {"fullName", "dctl check, the validator of daemon definition files"},
                         {"version", DCTL_VERSION},
                         {"semanticVersion", DCTL_VERSION},
                         {"informationUri", "man:dctl(1)"},
                         {"rules", rules()}}}}},
                     {"invocations", json::array({{{"executionSuccessful", true},
                                                   {"exitCode", run.exit_status},
                                                   {"properties", {{"strict", run.strict}}}}})},
                     {"columnKind", "utf16CodeUnits"},
                     {"results", std::move(results)}};
    if (json bases = artifacts.bases(); !bases.empty()) run_json["originalUriBaseIds"] = bases;
    json log = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                {"version", "2.1.0"},
                {"runs", json::array({std::move(run_json)})}};
    return log.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace dctl
