#pragma once
// Link annotations: listing every link with its area, action and look, creating, changing,
// deleting and removing links, turning detected addresses into links, and the scanner that finds
// web and e-mail addresses in a page's text. Links are addressed by (page, index in Annots).
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/annot/error.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_annot::links {

// What a link does: go to a zero-based page, open a web address, or something the library does
// not edit (the text says what: "named destination", "no action", or the action type's name).
struct LinkAction {
  enum class Kind : std::uint8_t { Page, Uri, Other };
  Kind kind = Kind::Page;
  std::size_t page = 0; // Page
  std::string text;     // Uri: the address; Other: the description

  static LinkAction to_page(std::size_t page) { return {Kind::Page, page, {}}; }
  static LinkAction uri(std::string address) { return {Kind::Uri, 0, std::move(address)}; }
  static LinkAction other(std::string what) { return {Kind::Other, 0, std::move(what)}; }
  bool operator==(const LinkAction &) const = default;
};

// The look of a link.
struct LinkStyle {
  std::array<double, 3> color{0, 0, 1}; // border colour (C)
  double width = 1;                     // border width in points
  std::uint8_t highlight = 1;           // 0 none (N), 1 invert (I), 2 outline (O), 3 push (P)
  bool visible = true;                  // the border is drawn
  bool dashed = false;
  bool underline = false;
  bool operator==(const LinkStyle &) const = default;
};

// One link as listed.
struct LinkItem {
  LinkAction action;
  LinkStyle style;
  std::size_t page = 0;
  std::size_t index = 0;      // position in the page's Annots array
  std::array<double, 4> rect{}; // min x, min y, max x, max y
  std::optional<folvex_cos::object::ObjRef> object; // absent for a link held inline in Annots
  bool operator==(const LinkItem &) const = default;
};

// An address found on a page: the areas of the lines it covers and the address to open.
struct AddressHit {
  std::size_t page = 0;
  std::vector<std::array<double, 4>> rects;
  std::string address;
  bool operator==(const AddressHit &) const = default;
};

// One address found in a run of text: the half-open character range and the link target.
struct UrlMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string target;
  bool operator==(const UrlMatch &) const = default;
};

constexpr double min_link_side = 2;      // points; smaller areas cannot be clicked
constexpr double min_border_width = 0.5; // written border widths are clamped to this range
constexpr double max_border_width = 12;

// Every link in page order and Annots order; never an error (no page tree gives none).
std::vector<LinkItem> list(const folvex_cos::document::Document &doc);
// Creates a link and returns its index on the page.
std::expected<std::size_t, AnnotError> add(folvex_cos::document::Document &doc, std::size_t page,
                                           const std::array<double, 4> &rect,
                                           const LinkAction &action, const LinkStyle &style);
// Changes what is given of a link; the rest stays as it is.
std::expected<void, AnnotError> set(folvex_cos::document::Document &doc, std::size_t page,
                                    std::size_t index,
                                    const std::optional<std::array<double, 4>> &rect,
                                    const std::optional<LinkAction> &action,
                                    const std::optional<LinkStyle> &style);
// Removes the link's entry from the page's Annots ("delete" is a keyword in this language).
std::expected<void, AnnotError> delete_link(folvex_cos::document::Document &doc, std::size_t page,
                                            std::size_t index);
// Removes every link of the listed pages (all pages without a list); the number removed.
std::expected<std::size_t, AnnotError>
remove_all(folvex_cos::document::Document &doc, const std::optional<std::vector<std::size_t>> &pages);
// One web link per rectangle of every hit; the number added. Stops at the first failure.
std::expected<std::size_t, AnnotError> add_many(folvex_cos::document::Document &doc,
                                                std::span<const AddressHit> hits,
                                                const LinkStyle &style);
// The page's reference and the link's reference; refuses inline entries and non-links.
std::expected<std::pair<folvex_cos::object::ObjRef, folvex_cos::object::ObjRef>, AnnotError>
link_at(const folvex_cos::document::Document &doc, std::size_t page, std::size_t index);
// Writes BS, C and H for the style and removes Border.
void write_style(folvex_cos::object::Dict &dict, const LinkStyle &style);
// Writes Dest for a page or A for a web address; an Other action writes nothing.
std::expected<void, AnnotError> write_action(const folvex_cos::document::Document &doc,
                                             folvex_cos::object::Dict &dict,
                                             const LinkAction &action);
// The numbers of a (resolved) array value, other elements skipped; empty for anything else.
std::vector<double> nums(const folvex_cos::document::Document &doc,
                         const folvex_cos::object::Object *value);

// Web and e-mail addresses in the text, in order, never overlapping; linear in the text.
std::vector<UrlMatch> find_urls(std::span<const char32_t> text);

} // namespace folvex_annot::links
