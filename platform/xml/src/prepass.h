#pragma once
// The count and positions taken over the raw text before the XML library reads it: the library
// has no node limit of its own and keeps no element ends.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::xml::detail {

struct Span {
  std::size_t begin = 0; // the "<" of the start tag
  std::size_t end = 0;   // one past the last ">" of the element (0 while open)
};

struct Prepass {
  std::size_t nodes = 0;   // elements and text nodes, up to the first one past the limit
  std::size_t attributes = 0; // about as many as the start tags hold (a size to reserve)
  bool doctype = false;    // a document type declaration was seen
  std::vector<Span> spans; // elements in the order their start tags appear (when asked for)
};

// Scans markup the way the library splits it: quoted attribute values, comments, CDATA sections,
// processing instructions and declarations. Stops once `max_nodes` is passed (0: never) or at a
// document type declaration. Malformed markup is left for the library to report.
Prepass prepass(std::string_view text, std::size_t max_nodes, bool spans);

} // namespace folvex_platform::xml::detail
