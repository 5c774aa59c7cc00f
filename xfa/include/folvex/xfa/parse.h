#pragma once
// The template parser: the packets' text becomes the template model and a list of warnings.
// Tolerant: unknown elements are skipped and bad values take their defaults; only a missing or
// unreadable template is an error. Everything that grows with the input is bounded.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/platform/xml_view.h"
#include "folvex/xfa/error.h"
#include "folvex/xfa/model.h"

namespace folvex_xfa::parse {

// An element or text of the XML library's own tree, read where it lies: the template is never
// copied into a second tree.
using Element = folvex_platform::xml::NodeRef;

constexpr std::size_t max_template_nodes = 2000000; // a tree costs memory before any check
constexpr int max_depth = 64;                  // deeper nodes are dropped: recursion stays fixed
constexpr std::size_t max_text_bytes = 1048576; // one element's text
constexpr std::size_t max_items = 1000;         // entries of one choice list
constexpr std::size_t max_warnings = 100;       // the choice-list warning stops here
constexpr std::size_t max_events = 64;          // event elements read per node
constexpr std::size_t max_column_widths = 256;
constexpr std::size_t max_image_chars = 44739244;  // Base64 of 32 MiB
constexpr std::size_t max_image_bytes = 33554432;  // one picture

struct Parsed {
  model::Template form;
  std::vector<std::string> warnings; // in the order met
};

// The whole packets' text; the template element is found in it.
std::expected<Parsed, XfaError> parse(std::string_view text);

// An attribute's length in points (pt, mm, cm, in, px, pc or no unit), limited to +-100,000;
// nothing for another unit or a bad number.
std::optional<double> measure(std::string_view text);
// The element's descendant texts in order, cut after the last character starting before 1 MiB.
std::string text_of(const Element &element);
// The first child element of that local name; empty when there is none.
Element child(const Element &element, std::string_view local);

// XHTML in an exData value (its body, or the exData element) as paragraphs of styled runs.
model::RichText parse_rich(const Element &element);

// Copies the saved form state (presence, access, captions) onto the template nodes of one
// container; the state's repeated instances match same-named nodes in order.
void apply_saved_state(std::vector<model::Node> &nodes, const Element &state, int depth);
// Appends (id, role) for every field below the nodes whose ready or layoutReady script shows
// the page number or the page count.
void collect_page_roles(const std::vector<model::Node> &nodes,
                        std::vector<std::pair<std::string, model::PageRole>> &roles, int depth);

} // namespace folvex_xfa::parse
