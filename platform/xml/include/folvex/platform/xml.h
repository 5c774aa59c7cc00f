#pragma once
// A whole XML text read into a tree of elements and text: document order kept, references
// decoded, line ends normalised and attribute white space turned into blanks as XML requires.
// Document type declarations are refused (their entities are how hostile files grow or reach
// outside files), and so are texts and nestings beyond the bounds below. The only place the
// project includes the XML library's headers is this adapter's source.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex_platform::xml {

constexpr std::size_t max_text_bytes = 1073741824; // larger texts are not data files
constexpr std::size_t max_depth = 256;             // deeper nesting is hostile, never data

struct Node {
  enum class Kind : std::uint8_t { Element, Text };
  std::string name; // elements: the qualified name as written
  std::vector<std::pair<std::string, std::string>> attributes; // elements, in document order
  std::string text;                                            // text and CDATA sections
  std::vector<Node> children;                                  // elements, in document order
  // Elements read with Options::ranges: the bytes from "<" to past the last ">" of the element
  // (texts are at most 1 GiB, so the offsets fit in 32 bits and a node stays small).
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  Kind kind = Kind::Element;

  bool is_element() const { return kind == Kind::Element; }
  // The name after its namespace prefix, if any.
  std::string_view local_name() const;
  // The value of the first attribute with exactly this name.
  const std::string *attribute(std::string_view exact) const;
  // The first child element with exactly this local name.
  const Node *first_child(std::string_view local) const;
  // The text of the first child when that child is text, else empty.
  std::string_view first_text() const;
};

struct Document {
  std::vector<Node> children; // the top level: elements and any text the reader kept
  // The first element at the top level; null when there is none.
  const Node *root() const;
};

// What a caller asks beyond the plain read. The defaults read as a form data file is read: no
// node count, a NUL ends the text as the library does, no byte ranges.
struct Options {
  // Elements and text nodes at most (0: not counted). Counted over the text before the library
  // builds anything, since a tree costs some 65 bytes a node whatever the text's size.
  std::size_t max_nodes = 0;
  // Refuse a NUL character: the library would end the text there without a word, so that
  // "<a/>\0<b/>" reads as one element.
  bool refuse_nul = false;
  // Record each element's byte range (Node::begin, Node::end) for edits at those places.
  bool ranges = false;
};

// The tree, or the reader's message: its own description with " at byte {}", or "a document
// type declaration is not accepted", or the bound that was passed. Namespace declarations stay
// attributes ("xmlns", "xmlns:p"); the caller resolves prefixes.
std::expected<Document, std::string> parse(std::string_view text, const Options &options = {});

} // namespace folvex_platform::xml
