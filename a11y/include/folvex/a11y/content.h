#pragma once
// The page-content walk: how many painting operators of each selected page lie outside tagged
// or artifact marked content, which fonts its text selects and whether the pages show text or
// paint images. Shared helpers of the check's rules live here too.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/a11y/rules.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_a11y::content {

constexpr std::size_t max_form_depth = 12; // forms nested deeper are not entered
// Decoded and parsed bytes of one page walk; beyond it the page is hostile (a form painted ten
// times at each of twelve levels) and the walk keeps what it counted so far.
constexpr std::uint64_t page_byte_budget = 1073741824;

// What one stream contributes, with every form it paints.
struct Contribution {
  std::uint64_t untagged = 0;
  std::set<folvex_cos::object::ObjRef> fonts;
  bool has_text = false;
  bool has_image = false;
  // A form was left out for the depth limit, the nesting path or the byte budget: the result
  // depends on where the stream was painted and is not reused.
  bool truncated = false;
};

// A form painted with the resources it walks under: its own, or those of the painter.
struct FormKey {
  folvex_cos::object::ObjRef form;
  bool covered = false;
  // Whose resources the form uses: the form itself, or the painter (for a page, its reference
  // with `page` set).
  folvex_cos::object::ObjRef resources_owner;
  bool page = false;
  friend auto operator<=>(const FormKey &, const FormKey &) = default;
};

// Shared by all pages of one run.
struct Scan {
  std::map<std::size_t, std::uint64_t> untagged;                     // by page index
  std::map<std::size_t, std::set<folvex_cos::object::ObjRef>> fonts; // by page index
  bool has_text = false;
  bool has_image = false;
  // Each form's contribution, computed once per key and added at every paint.
  std::map<FormKey, Contribution> forms;
};

// One page's walk.
struct Walk {
  const folvex_cos::document::Document &document;
  Scan &scan;
  std::size_t page = 0;
  folvex_cos::object::ObjRef page_ref;
  std::set<folvex_cos::object::ObjRef> path; // forms being walked
  std::uint64_t budget_used = 0;             // bytes decoded and parsed so far
  std::uint64_t budget = page_byte_budget;   // forms past it are left out

  // Walks one content stream (the page's: covered false, depth 0) and adds to the scan.
  void content(std::span<const std::uint8_t> bytes, const folvex_cos::object::Dict &resources,
               bool covered, std::size_t depth);

  // The resolved sub-dictionary of a resource dictionary, or an empty one.
  static folvex_cos::object::Dict sub(const folvex_cos::document::Document &document,
                                      const folvex_cos::object::Dict &dictionary,
                                      std::string_view key);
};

// The trimmed, non-empty text string under the key (one reference followed).
std::optional<std::string> text_of(const folvex_cos::document::Document &document,
                                   const folvex_cos::object::Dict &dictionary,
                                   std::string_view key);

// One finding about the whole document.
std::vector<Finding> doc_finding(std::string message);

// One annotation of a page, Popups left out.
struct PageAnnot {
  folvex_cos::object::ObjRef ref;
  folvex_cos::object::Dict dict;
};
// The page's referenced annotations in /Annots order (direct dictionaries are not listed).
std::vector<PageAnnot> page_rule(const folvex_cos::document::Document &document,
                                 const folvex_cos::object::Dict &page);

// The page's content bytes: one stream decoded, or each stream of an array decoded and followed
// by a line feed; an undecodable stream gives nothing. Streams of an array after `total` bytes
// are left out.
folvex_cos::bytes::Buffer page_bytes(const folvex_cos::document::Document &document,
                                     const folvex_cos::object::Dict &page,
                                     std::uint64_t total = UINT64_MAX);

// A name's bytes as UTF-8 text, invalid sequences replaced.
std::string utf8_of(std::string_view bytes);

} // namespace folvex_a11y::content
