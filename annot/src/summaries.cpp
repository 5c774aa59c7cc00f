// The digest of a document's comments.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "content.h"
#include "folvex/annot/basics.h"
#include "folvex/annot/lists.h"
#include "folvex/annot/pictures.h"
#include "folvex/annot/summary.h"
#include "folvex/cos/utf8.h"

namespace folvex_annot {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

namespace {

// The FreeText text colour: the three tokens before the first "rg" of DA.
std::optional<std::array<float, 3>> da_colour(const Dict &dict) {
  const Object *da = dict.get("DA");
  const auto *s = da ? da->as_string() : nullptr;
  if (!s)
    return std::nullopt;
  const std::string text = folvex_cos::utf8::lossy(s->bytes);
  const std::vector<std::string_view> tokens = detail::tokens(text);
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i] == "rg") {
      // An "rg" without three tokens before it ends the search; a later one is not tried.
      if (i < 3)
        return std::nullopt;
      std::array<float, 3> out{};
      for (std::size_t k = 0; k < 3; ++k) {
        // strtof needs a terminated string, which a view into the text is not. In "/Helv 12 Tf 1 0
        // 0 rg" the operator is token 6, so tokens 3 to 5 give 1, 0, 0.
        const std::string token(tokens[i - 3 + k]);
        char *end = nullptr;
        const float value = std::strtof(token.c_str(), &end);
        // The whole token must parse as a number, otherwise that component counts as 0: "0.5x"
        // gives 0, not 0.5.
        out[k] = (end && *end == 0 && end != token.c_str()) ? value : 0.0f;
      }
      return out;
    }
  return std::nullopt;
}

bool locked_of(const Document &doc, const Dict &dict) {
  const Object *f = dict.get("F");
  if (!f)
    return false;
  // F may be an indirect reference. A real number counts too if it is whole, and the bound on its
  // size keeps the cast to 64 bits defined.
  const auto value = doc.resolve(*f);
  std::int64_t bits = 0;
  if (const auto *i = std::get_if<std::int64_t>(&value->value()))
    bits = *i;
  else if (const auto *d = std::get_if<double>(&value->value());
           d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18)
    bits = static_cast<std::int64_t>(*d);
  // Only the low eight bits of the flags are looked at.
  return ((bits & 0xff) & flag_locked) != 0;
}

// The 32-bit floats' total order, as std::strong_order would give it.
std::int32_t total_key(float value) {
  auto bits = std::bit_cast<std::int32_t>(value);
  // Negative floats have bit patterns that grow with magnitude, so all bits but the sign are
  // flipped to reverse them. -0 becomes -1 and lands just below +0, which is 0.
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

} // namespace

std::vector<Summary> summaries(const Document &doc) {
  const auto pages = page_refs(doc);
  // If the pages can't be listed the digest is empty; no error is reported.
  if (!pages)
    return {};
  std::vector<Summary> out;
  for (std::size_t p = 0; p < pages->size(); ++p) {
    const auto entries = annots(doc, (*pages)[p]);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto object = doc.resolve(entries[i]);
      const Dict *dict = object->dict_or_stream_dict();
      const auto subtype = dict ? dict->name("Subtype") : std::nullopt;
      if (!subtype || !is_comment_subtype(*subtype))
        continue;
      Summary s;
      s.page = p;
      // The place in the page's whole list, skipped entries included, so it matches the index that
      // reply and set_marked return. Sorting later moves the summary but not this number.
      s.index = i;
      s.subtype = folvex_cos::utf8::lossy(*subtype);
      // Opposite corners may come in either order, so they are sorted into low and high. A Rect
      // without exactly four numbers is ignored.
      if (const auto rect = number_list(doc, *dict, "Rect"); rect.size() == 4)
        s.rect = {std::fmin(rect[0], rect[2]), std::fmin(rect[1], rect[3]),
                  std::fmax(rect[0], rect[2]), std::fmax(rect[1], rect[3])};
      // Only a three-number C is taken as a colour; grey and CMYK forms leave it unset.
      if (const auto c = number_list(doc, *dict, "C"); c.size() == 3)
        s.colour = std::array<float, 3>{c[0], c[1], c[2]};
      // For a FreeText the text colour in DA wins over C, which stays when DA has none.
      if (*subtype == "FreeText")
        if (const auto text = da_colour(*dict))
          s.colour = text;
      const auto quads = number_list(doc, *dict, "QuadPoints");
      // Only complete groups of eight are kept: 20 numbers give two quads and the last four are
      // dropped.
      for (std::size_t q = 0; q + 8 <= quads.size(); q += 8) {
        std::array<float, 8> quad{};
        std::copy_n(quads.begin() + static_cast<std::ptrdiff_t>(q), 8, quad.begin());
        s.quads.push_back(quad);
      }
      s.author = text_value(doc, *dict, "T");
      s.contents = text_value(doc, *dict, "Contents");
      s.modified = text_value(doc, *dict, "M");
      s.name = text_value(doc, *dict, "NM");
      s.state = text_value(doc, *dict, "State");
      if (const auto intent = dict->name("IT"))
        s.intent = folvex_cos::utf8::lossy(*intent);
      // The parent is given by its NM, the one link a reader of the summaries gets from a reply to
      // its target.
      if (const Object *irt = dict->get("IRT")) {
        const auto target = doc.resolve(*irt);
        if (const Dict *parent = target->dict_or_stream_dict())
          s.in_reply_to = text_value(doc, *parent, "NM");
      }
      s.locked = locked_of(doc, *dict);
      s.fill_sign = is_fill_sign(doc, *dict);
      out.push_back(std::move(s));
    }
  }
  if (out.size() >= 2)
    std::stable_sort(out.begin(), out.end(), [](const Summary &a, const Summary &b) {
      if (a.page != b.page)
        return a.page < b.page;
      // Higher top edges come first, so a page reads downwards, and equal ones keep their list
      // order. Comparing keys instead of floats keeps the ordering consistent even when an edge is
      // NaN, which the sort requires.
      return total_key(a.rect[3]) > total_key(b.rect[3]);
    });
  return out;
}

Object num_array(const std::vector<double> &numbers) {
  Array out;
  out.reserve(numbers.size());
  for (const double value : numbers)
    out.emplace_back(value);
  return Object(std::move(out));
}

} // namespace folvex_annot
