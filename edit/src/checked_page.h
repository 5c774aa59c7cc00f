#pragma once
// A page's content read once for group selection: its streams decoded under the group limits and
// parsed once each, and the joined text's operators made from those parses when they are the
// same, so that every reader of the page's objects shares one decode and one parse.
#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <vector>

#include "objects_common.h"
#include "page_text.h"

namespace folvex_edit::objects::detail {

struct CheckedPage {
  // The page, its content elements, their joined text and its operators; no shows or lines yet.
  text::detail::PageText text;
  // Where each element's own operators begin among text.ops, then the end: set when the joined
  // text parses as the elements' own texts one after another.
  std::vector<std::size_t> starts;
  // Each element's operators otherwise (a stream ending inside an object, say).
  std::vector<std::vector<folvex_content::Op>> own;
  // Whether text.ops may show text: false only when no operator of them does, so that a page of
  // graphics alone is not interpreted for its text.
  bool shows_text = true;
  // How many "Do" operators the elements have (0 when unknown): room for the page's images.
  std::size_t draws = 0;

  // The element's operators, numbered as a parse of its bytes alone numbers them; their ranges
  // may be positions in the joined text.
  std::span<const folvex_content::Op> element_ops(std::size_t element) const;
};

// The page's record and its content elements decoded under the stream and byte limits; not yet
// parsed.
struct DecodedPage {
  folvex_model::pages::Page page;
  std::vector<text::ContentElement> elements;
};
std::expected<DecodedPage, EditError> decoded_page(const folvex_cos::document::Document& document,
                                                   std::uint64_t page);

// The page under the group limits: too many streams, bytes, operators or open saves are refused.
std::expected<CheckedPage, EditError> checked_page(const folvex_cos::document::Document& document,
                                                   std::uint64_t page);
std::expected<CheckedPage, EditError> checked_page(DecodedPage decoded);

// What the elements' bytes alone tell of their operators.
struct ContentScan {
  bool may_show_text = false;     // false only when no operator can show text
  std::size_t draws_at_most = 0;  // no more "Do" operators than this
};
ContentScan scan_content(const std::vector<text::ContentElement>& elements);

// One operator of an element, numbered as a parse of the element's bytes alone numbers it.
using OpVisitor = std::function<void(std::size_t element, std::size_t index,
                                     const folvex_content::Op& op)>;

// The elements' operators walked in order under the operation and nesting limits and handed to
// `visit` (when given) as they come, without a list of them: for a reader that keeps none. On a
// refusal the operators visited so far are to be dropped with it; the refusal is the one
// checked_page gives.
std::expected<void, EditError> walk_checked(const std::vector<text::ContentElement>& elements,
                                            const OpVisitor& visit);

// Where each of the page's added items is placed, from the page read once; `joined` is left empty.
std::expected<PlacedItems, EditError> placed_items(const folvex_cos::document::Document& document,
                                                   const CheckedPage& read,
                                                   const std::vector<added::Added>& items);

}  // namespace folvex_edit::objects::detail
