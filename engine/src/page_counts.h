#pragma once
// Page-tree nodes without a usable /Count: the object layer's walk lists the pages their kids
// lead to, the page interpreter counts none, so the counts are written into a copy.
#include <optional>
#include <string>

#include "folvex/cos/document.h"

namespace folvex_engine::detail {

// What the interpreter is to read instead of a document whose pages it cannot find: a copy in
// which every page-tree node whose /Count is not the number of pages below it has that number
// (`added` where it was no integer, `corrected` where it was another one), or the document as
// read when its own repairs (a page tree made when the file was read, for one) are what the
// interpreter lacks. None when neither applies, the tree lists no page, or the counts would
// disagree with the walk's pages.
struct ForInterpreter {
  folvex_cos::document::Document doc;
  bool added = false;
  bool corrected = false;
  bool rewritten = false; // the counts were right: the copy is to be written whole
};
std::optional<ForInterpreter> with_page_counts(const folvex_cos::document::Document &doc);
// Why the page tree leads to no page, in words ("its page tree loops back to object 110"); none
// when the walk of its nodes ends without a fault.
std::optional<std::string> page_tree_fault(const folvex_cos::document::Document &doc);

inline constexpr const char *page_counts_note =
    "the page tree does not count its pages; the counts were added";
inline constexpr const char *rewritten_note =
    "the pages are drawn from the file as repaired here, written anew";
inline constexpr const char *wrong_counts_note =
    "the page tree counts other pages than its kids lead to; the counts were corrected";

} // namespace folvex_engine::detail
