// The elements of a definition file as spans of its text, so that a mutation
// is an edit of the text and every other byte of the file stays as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorex::oracle {

struct Node {
    std::string tag;
    size_t open_begin = 0, open_end = 0;    // "<tag ...>" or "<tag .../>"
    size_t close_begin = 0, close_end = 0;  // "</tag>"; both open_end for an empty-element tag
    size_t attr_begin = 0, attr_end = 0;    // the attribute text, blanks cut
    int parent = -1;
    std::vector<int> children;
    bool empty_tag = false;
};

struct Doc {
    std::string text;
    std::vector<Node> nodes;  // in document order

    // The text directly inside a leaf; empty for an element that holds elements.
    std::string_view leaf_text(const Node &n) const;
    uint32_t line_at(size_t offset) const;
    // The nearest enclosing element of that tag, or -1.
    int enclosing(int node, std::string_view tag) const;
};

// Reads the well-formed files of the fixture trees (declarations, comments,
// elements, text); throws std::runtime_error on anything else.
Doc parse_dml(std::string text);

uint32_t line_at(std::string_view text, size_t offset);

}  // namespace vorex::oracle
