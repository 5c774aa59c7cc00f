// Reading link annotations: the listing with each link's action and look, finding one link, and
// writing a look or an action into a link dictionary.
#include <algorithm>
#include <unordered_map>

#include "folvex/annot/lists.h"
#include "folvex/annot/links.h"
#include "folvex/cos/utf8.h"

namespace folvex_annot::links {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Name;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

namespace {

// Accepts null, so callers can pass the result of a dictionary lookup unchecked.
bool is_link(const Dict *dict) {
  return dict && dict->name("Subtype") == std::optional<std::string_view>("Link");
}

// The page a destination goes to: a page reference's position, or a non-negative integer.
std::optional<std::size_t> destination_page(const Document &doc, const Object &dest,
                                            const std::unordered_map<ObjRef, std::size_t> &pages) {
  const auto resolved = doc.resolve(dest);
  const Array *items = resolved->as_array();
  if (!items || items->empty())
    return std::nullopt;
  const Object &first = items->front();
  // The reference is compared as it stands and not resolved, since a page is identified by its
  // object reference. A page outside the page list gives none.
  if (const auto ref = first.as_ref()) {
    const auto found = pages.find(*ref);
    if (found == pages.end())
      return std::nullopt;
    return found->second;
  }
  // Integers are taken as zero-based positions and are not compared with the page count.
  if (first.kind() == Object::Kind::Integer && *first.as_int() >= 0)
    return static_cast<std::size_t>(*first.as_int());
  return std::nullopt;
}

// Dest is looked at before A, and an A entry beside a Dest is not read. write_action relies on
// this order when it removes the one it does not write.
LinkAction action_of(const Document &doc, const Dict &dict,
                     const std::unordered_map<ObjRef, std::size_t> &pages) {
  if (const Object *dest = dict.get("Dest")) {
    if (const auto page = destination_page(doc, *dest, pages))
      return LinkAction::to_page(*page);
    // This covers whatever destination_page can't turn into a position: a name or string, an empty
    // array, or a reference to an object that is not in the page list.
    return LinkAction::other("named destination");
  }
  if (const Object *a = dict.get("A")) {
    const auto resolved = doc.resolve(*a);
    const Dict *action = resolved->dict_or_stream_dict();
    const auto s = action ? action->name("S") : std::nullopt;
    if (s) {
      if (*s == "GoTo") {
        const Object *d = action->get("D");
        if (d)
          if (const auto page = destination_page(doc, *d, pages))
            return LinkAction::to_page(*page);
        return LinkAction::other("named destination");
      }
      if (*s == "URI") {
        const Object *uri = action->get("URI");
        const PdfString *text = uri ? uri->as_string() : nullptr;
        // A URI entry that is absent or not a direct string still gives a web link, with an empty
        // address. write_action would refuse that address, so such an item can't be written back
        // unchanged.
        return LinkAction::uri(text ? folvex_cos::utf8::lossy(text->bytes) : std::string());
      }
      // Other action types are reported under their own name, for example "Launch".
      return LinkAction::other(folvex_cos::utf8::lossy(*s));
    }
  }
  return LinkAction::other("no action");
}

// Gathers the look from BS, or from Border when there is no BS dictionary, and fills gaps with
// defaults. Border is not consulted for a width that BS lacks; the width then stays 1.
LinkStyle style_of(const Document &doc, const Dict &dict) {
  LinkStyle style;
  double w = 1;
  std::optional<std::string> border_style;
  const Object *bs_entry = dict.get("BS");
  const auto bs_object = bs_entry ? doc.resolve(*bs_entry) : nullptr;
  const Dict *bs = bs_object ? bs_object->dict_or_stream_dict() : nullptr;
  if (bs) {
    const Object *width = bs->get("W");
    if (width && (width->kind() == Object::Kind::Real || width->kind() == Object::Kind::Integer))
      w = *width->as_f64();
    if (const auto s = bs->name("S"))
      border_style = std::string(*s);
  } else {
    // nums drops the dash array that may follow the three numbers, so [0 0 2 [3 2]] gives a width
    // of 2 and [0 0 0] a width of 0.
    const auto border = nums(doc, dict.get("Border"));
    if (border.size() >= 3)
      w = border[2];
  }
  // A width of 0 means an invisible border, yet the style then reports width 1, so that switching
  // visible back on gives a border that can be seen.
  style.width = w > 0 ? w : 1;
  style.visible = w > 0;
  style.dashed = border_style == "D";
  style.underline = border_style == "U";
  const auto color = nums(doc, dict.get("C"));
  // Only a three-number colour is used; a grey value of one number or a four-number CMYK colour
  // gets the default.
  style.color = color.size() == 3 ? std::array<double, 3>{color[0], color[1], color[2]}
                                  : std::array<double, 3>{0, 0, 1};
  // Invert, written as "I", is the default, so an absent or unknown mode gives 1 too. The numbers
  // match the order of the modes table in write_style.
  style.highlight = 1;
  if (const auto h = dict.name("H"); h && h->size() == 1) {
    if (*h == "N")
      style.highlight = 0;
    else if (*h == "O")
      style.highlight = 2;
    else if (*h == "P")
      style.highlight = 3;
  }
  return style;
}

} // namespace

// Resolves the array and each element and keeps only the numbers. Elements of another kind are
// skipped and not replaced, so the positions in the result can differ from those in the array;
// callers test the size before they index.
std::vector<double> nums(const Document &doc, const Object *value) {
  std::vector<double> out;
  if (!value)
    return out;
  const auto resolved = doc.resolve(*value);
  const Array *items = resolved->as_array();
  if (!items)
    return out;
  for (const Object &item : *items) {
    const auto element = doc.resolve(item);
    if (element->kind() == Object::Kind::Integer || element->kind() == Object::Kind::Real)
      out.push_back(*element->as_f64());
  }
  return out;
}

std::vector<LinkItem> list(const Document &doc) {
  std::vector<LinkItem> out;
  const auto refs = page_refs(doc);
  // A page tree that can't be read gives an empty listing, not an error.
  if (!refs)
    return out;
  std::unordered_map<ObjRef, std::size_t> positions;
  // emplace keeps the first position if the same page object is listed twice.
  for (std::size_t i = 0; i < refs->size(); ++i)
    positions.emplace((*refs)[i], i);
  for (std::size_t page = 0; page < refs->size(); ++page) {
    const std::vector<Object> entries = annots(doc, (*refs)[page]);
    // The index counts annotations of each kind, not links alone: a link after two comments has
    // index 2, which is what link_at expects.
    for (std::size_t index = 0; index < entries.size(); ++index) {
      const Object &entry = entries[index];
      const auto ref = entry.as_ref();
      const auto fetched = ref ? doc.get(ref->num) : nullptr;
      const Dict *dict = fetched ? fetched->dict_or_stream_dict() : entry.dict_or_stream_dict();
      if (!is_link(dict))
        continue;
      const auto rect = nums(doc, dict->get("Rect"));
      if (rect.size() != 4)
        continue;
      LinkItem item;
      item.action = action_of(doc, *dict, positions);
      item.style = style_of(doc, *dict);
      item.page = page;
      item.index = index;
      // Normalised here because a file may store the corners in either order.
      item.rect = {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]),
                   std::max(rect[0], rect[2]), std::max(rect[1], rect[3])};
      // None for an inline link: it is listed, but link_at refuses it.
      item.object = ref;
      out.push_back(std::move(item));
    }
  }
  return out;
}

// Returns the page's reference and then the link's. set and delete_link start here, so they share
// the checks on page, index, reference and subtype, made in that order.
std::expected<std::pair<ObjRef, ObjRef>, AnnotError> link_at(const Document &doc,
                                                             std::size_t page, std::size_t index) {
  const auto refs = page_refs(doc);
  if (!refs)
    return std::unexpected(refs.error());
  if (page >= refs->size())
    return std::unexpected(AnnotError::no_page(page));
  const ObjRef page_ref = (*refs)[page];
  const std::vector<Object> entries = annots(doc, page_ref);
  if (index >= entries.size())
    return std::unexpected(AnnotError::no_comment(page, index));
  const auto ref = entries[index].as_ref();
  if (!ref)
    return std::unexpected(AnnotError::invalid("an inline link can't be edited"));
  if (!is_link(doc.get(ref->num)->dict_or_stream_dict()))
    return std::unexpected(AnnotError::invalid("that annotation isn't a link"));
  return std::pair{page_ref, *ref};
}

void write_style(Dict &dict, const LinkStyle &style) {
  Dict bs;
  // An invisible border is stored as width 0, which style_of reads back as not visible. The width
  // the caller gave is not kept in that case.
  bs.set("W", Object(style.visible ? std::clamp(style.width, min_border_width, max_border_width)
                                   : 0.0));
  // A border has one style name, so dashed wins when underline is set as well.
  bs.set("S", Object::name(style.dashed ? "D" : style.underline ? "U" : "S"));
  if (style.dashed)
    bs.set("D", Object(Array{Object(3)}));
  dict.set("BS", Object(std::move(bs)));
  // BS has just replaced it; an old Border would leave two descriptions of the same edge.
  dict.remove("Border");
  Array color;
  for (double c : style.color)
    color.push_back(Object(std::clamp(c, 0.0, 1.0)));
  dict.set("C", Object(std::move(color)));
  static constexpr std::string_view modes[] = {"N", "I", "O", "P"};
  // The bound keeps the table access in range: a highlight of 7 is written as "P".
  dict.set("H", Object::name(modes[std::min<std::uint8_t>(style.highlight, 3)]));
}

// Checks the target before it changes the dictionary, so on an error the old action is still
// there. Page and web targets each remove the other's entry, which leaves the link with a single
// target.
std::expected<void, AnnotError> write_action(const Document &doc, Dict &dict,
                                             const LinkAction &action) {
  switch (action.kind) {
  case LinkAction::Kind::Page: {
    const auto refs = page_refs(doc);
    if (!refs)
      return std::unexpected(refs.error());
    if (action.page >= refs->size())
      return std::unexpected(AnnotError::no_page(action.page));
    dict.remove("A");
    dict.set("Dest", Object(Array{Object((*refs)[action.page]), Object::name("Fit")}));
    return {};
  }
  case LinkAction::Kind::Uri: {
    const std::string_view address = folvex_cos::utf8::trim_white_space(action.text);
    if (address.empty())
      return std::unexpected(AnnotError::invalid("type the web address first"));
    // action_of prefers Dest, so one left behind would hide the new address.
    dict.remove("Dest");
    Dict a;
    a.set("S", Object::name("URI"));
    a.set("URI", Object::string(address));
    dict.set("A", Object(std::move(a)));
    return {};
  }
  case LinkAction::Kind::Other:
    return {};
  }
  return {};
}

} // namespace folvex_annot::links
