// Reading comments from XFDF elements and placing them on the document's pages, with their
// pop-ups and, once all are placed, their replies.
#include <charconv>
#include <cmath>
#include <map>

#include "folvex/model/pages.h"
#include "internal.h"
#include "xfdf_vocabulary.h"

namespace folvex_xfdf {

namespace {

using folvex_platform::xml::Node;

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
    t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
    t.remove_suffix(1);
  return t;
}

// One decimal number making up the whole (trimmed) text.
std::optional<double> single_number(std::string_view text) {
  const std::vector<double> numbers = csv(text);
  const std::string_view t = trimmed(text);
  if (numbers.size() != 1 || t.find_first_of(", ;") != std::string_view::npos)
    return std::nullopt;
  return numbers.front();
}

Object reals(const std::vector<double> &numbers) {
  Array out;
  out.reserve(numbers.size());
  for (const double v : numbers)
    out.emplace_back(v);
  return Object(std::move(out));
}

// A missing attribute and an empty one differ: without the attribute the result is 4, while an
// attribute with no known word gives 0. Unknown words are ignored, and blanks and ASCII case
// around and in each word don't matter.
std::int64_t flags_of(const std::string *text) {
  if (!text)
    return 4; // a comment without flags prints
  std::int64_t flags = 0;
  for (const std::string_view piece : detail::split_at(*text, ",")) {
    const std::string word = detail::ascii_lower(trimmed(piece));
    for (const auto &[name, bit] : detail::flag_words)
      if (word == name)
        flags |= bit;
  }
  return flags;
}

// XFDF writes line ends as the reader meets them; PDF text keeps carriage returns.
std::string pdf_line_ends(std::string_view text) {
  std::string out;
  // CR LF becomes one CR, a lone LF becomes CR and a lone CR stays: "a\r\nb\nc" gives "a\rb\rc".
  // Skipping the LF of a pair keeps one line end from turning into two.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\r';
      ++i;
    } else {
      out += text[i] == '\n' ? '\r' : text[i];
    }
  }
  return out;
}

// The number is a zero-based index: with 5 pages, "0" to "4" are accepted and "5" is not. One
// leading plus sign is removed by hand because from_chars doesn't take it. The digit check refuses
// signs and blanks, and a number too large for size_t fails in from_chars.
std::optional<std::size_t> page_number(const std::string *text, std::size_t pages) {
  if (!text)
    return std::nullopt;
  std::string_view digits = *text;
  if (digits.starts_with('+'))
    digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::size_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || value >= pages)
    return std::nullopt;
  return value;
}

// Must run after annot_from_xml has set LE from head and tail. A callout line has one ending, so
// the two-name array is replaced by the single head name, or removed when there is no head. An
// element without a callout of 4 or 6 numbers (two or three points) leaves the dictionary as it
// was.
void read_callout(const Node &element, Dict &dict) {
  const std::string *callout = element.attribute("callout");
  if (!callout)
    return;
  const auto numbers = csv(*callout);
  if (numbers.size() != 4 && numbers.size() != 6)
    return;
  dict.set("CL", reals(numbers));
  if (const std::string *fringe = element.attribute("fringe"))
    if (const auto rd = csv(*fringe); rd.size() == 4)
      dict.set("RD", reals(rd));
  const std::string *intent = element.attribute("intent");
  dict.set("IT", Object::name(intent ? std::string_view(*intent) : "FreeTextCallout"));
  if (const std::string *head = element.attribute("head"))
    dict.set("LE", Object::name(*head));
  else
    dict.remove("LE");
}

// Where a child such as contents is repeated, the last one wins, since each sets the same key
// again. Children with other names are passed over.
void read_children(const Node &element, Dict &dict) {
  for (const Node &child : element.children) {
    if (!child.is_element())
      continue;
    const std::string_view name = child.local_name();
    if (name == "contents") {
      dict.set("Contents", Object(PdfString::text(pdf_line_ends(child.first_text()))));
    } else if (name == "defaultappearance") {
      dict.set("DA", Object::string(child.first_text()));
    } else if (name == "inklist") {
      Array strokes;
      for (const Node &gesture : child.children)
        if (gesture.is_element() && gesture.local_name() == "gesture")
          strokes.push_back(reals(csv(gesture.first_text())));
      dict.set("InkList", Object(std::move(strokes)));
    } else if (name == "vertices") {
      std::vector<double> numbers = csv(child.first_text());
      // Vertices are x,y pairs, so an odd last number is dropped: 5 numbers leave 2 points. With
      // nothing left, the key isn't set.
      if (numbers.size() % 2 != 0)
        numbers.pop_back();
      if (!numbers.empty())
        dict.set("Vertices", reals(numbers));
    }
  }
}

} // namespace

// Turns "#FF8000" into 1.0, 128/255 (about 0.502) and 0.0. The leading "#" is optional, and
// exactly six hex digits must remain after trimming.
std::optional<std::array<double, 3>> parse_hex(std::string_view text) {
  std::string_view t = trimmed(text);
  while (t.starts_with('#'))
    t.remove_prefix(1);
  if (t.size() != 6)
    return std::nullopt;
  std::array<double, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    unsigned value = 0;
    const char *first = t.data() + 2 * i;
    const auto [ptr, ec] = std::from_chars(first, first + 2, value, 16);
    // Both characters of a pair must be used up: "1G" parses as 1 but stops early, and is refused
    // by the ptr test.
    if (ec != std::errc() || ptr != first + 2 || first[0] == '+' || first[0] == '-')
      return std::nullopt;
    out[i] = value / 255.0;
  }
  return out;
}

// Builds the dictionary only; nothing is added to the document here. A rect of exactly four
// numbers is the one requirement, and without it the result is nullopt. Other attributes that
// can't be read are mostly left out without failing the comment.
std::optional<Dict> annot_from_xml(const Node &element, std::string_view subtype, ObjRef page) {
  Dict dict;
  dict.set("Type", Object::name("Annot"));
  dict.set("Subtype", Object::name(subtype));
  dict.set("P", Object(page));
  const std::string *rect = element.attribute("rect");
  const auto corners = rect ? csv(*rect) : std::vector<double>{};
  if (corners.size() != 4)
    return std::nullopt;
  dict.set("Rect", reals(corners));
  // This loop and the next cover the whole table between them, split at the index the writer uses.
  // The table must hold at least five entries.
  for (std::size_t i = 0; i < 5; ++i)
    if (const std::string *text = element.attribute(detail::text_attributes[i].first))
      dict.set(detail::text_attributes[i].second, Object(PdfString::text(*text)));
  for (std::size_t i = 5; i < detail::text_attributes.size(); ++i)
    if (const std::string *text = element.attribute(detail::text_attributes[i].first))
      dict.set(detail::text_attributes[i].second, Object(PdfString::text(*text)));
  // "group" in any ASCII case gives Group; every other value is taken as R, an ordinary reply.
  if (const std::string *rt = element.attribute("replyType"))
    dict.set("RT", Object::name(detail::ascii_lower(*rt) == "group" ? "Group" : "R"));
  if (const std::string *icon = element.attribute("icon"))
    dict.set("Name", Object::name(*icon));
  // F is set on every comment, with the default from flags_of when the attribute is missing.
  dict.set("F", Object(flags_of(element.attribute("flags"))));
  // A colour that parse_hex refuses leaves its key unset, rather than set to black.
  for (const auto &[attribute, key] : {std::pair{"color", "C"}, {"interior-color", "IC"}})
    if (const std::string *text = element.attribute(attribute))
      if (const auto rgb = parse_hex(*text))
        dict.set(key, reals({(*rgb)[0], (*rgb)[1], (*rgb)[2]}));
  if (const std::string *text = element.attribute("opacity"))
    if (const auto opacity = single_number(*text))
      dict.set("CA", Object(std::isnan(*opacity) ? 0.0 : std::clamp(*opacity, 0.0, 1.0)));
  if (const std::string *text = element.attribute("width"))
    if (auto width = single_number(*text)) {
      // A negative or NaN width becomes 0, but the border is still written, as a solid one.
      if (std::isnan(*width) || *width < 0)
        *width = 0;
      Dict border;
      border.set("W", Object(*width));
      border.set("S", Object::name("S"));
      dict.set("BS", Object(std::move(border)));
    }
  if (const std::string *coords = element.attribute("coords"))
    dict.set("QuadPoints", reals(csv(*coords)));
  const std::string *start = element.attribute("start");
  const std::string *end = element.attribute("end");
  // A line needs both ends, each with exactly two numbers: start "10,20" and end "30,40" give L as
  // 10 20 30 40.
  if (start && end) {
    const auto a = csv(*start), b = csv(*end);
    if (a.size() == 2 && b.size() == 2)
      dict.set("L", reals({a[0], a[1], b[0], b[1]}));
  }
  const std::string *head = element.attribute("head");
  const std::string *tail = element.attribute("tail");
  // One ending is enough; the missing one becomes None, so the array has two names in the order
  // start, end.
  if (head || tail)
    dict.set("LE", Object(Array{Object::name(head ? std::string_view(*head) : "None"),
                                Object::name(tail ? std::string_view(*tail) : "None")}));
  // Comes after LE is set above, because a callout overrides it.
  read_callout(element, dict);
  read_children(element, dict);
  return dict;
}

namespace detail {

// Works in two passes. The first builds each comment, places it on its page with its pop-up, and
// records its name and the name it replies to. The second links the replies, so a reply may stand
// before its parent in the file. Elements with an unknown name, a bad page or a bad rect are
// skipped and not counted. A document error ends the import at once, and changes already made to
// the document are not undone here.
std::expected<void, DataError> import_annots(folvex_cos::document::Document &doc,
                                             const Node &annots, Report &report) {
  const auto pages = folvex_model::pages::pages(doc);
  std::map<std::string, ObjRef> named;
  std::vector<std::pair<ObjRef, std::string>> replies;
  const auto cos_error = [](const folvex_cos::CosError &e) {
    return std::unexpected(DataError::of_cos(e));
  };
  Placer placer(doc);
  for (const Node &element : annots.children) {
    if (!element.is_element())
      continue;
    // Only the XFDF side is lowered, so the element names in the subtypes table must be in lower
    // case to match.
    const std::string local = ascii_lower(element.local_name());
    const Subtype *subtype = nullptr;
    for (const Subtype &s : subtypes)
      if (s.element == local)
        subtype = &s;
    if (!subtype)
      continue;
    const auto index = page_number(element.attribute("page"), pages.size());
    if (!index)
      continue;
    const ObjRef page = pages[*index].id;
    auto dict = annot_from_xml(element, subtype->pdf, page);
    if (!dict)
      continue;
    // Must come before placing, which moves the dictionary away.
    read_attached_file(doc, element, *dict);
    auto placed = placer.place(page, std::move(*dict));
    if (!placed)
      return cos_error(placed.error());
    // When two comments share a name, the later one takes it, and replies to that name go to the
    // later one.
    if (const std::string *name = element.attribute("name"))
      named[*name] = *placed;
    if (const std::string *reply_to = element.attribute("inreplyto"))
      replies.emplace_back(*placed, *reply_to);
    if (const Node *popup = element.first_child("popup")) {
      const std::string *prect = popup->attribute("rect");
      const auto corners = prect ? csv(*prect) : std::vector<double>{};
      // A pop-up without a four-number rect is dropped, while its comment stays and is counted.
      if (corners.size() == 4) {
        const std::string *open = popup->attribute("open");
        Dict pd;
        pd.set("Type", Object::name("Annot"));
        pd.set("Subtype", Object::name("Popup"));
        pd.set("Rect", reals(corners));
        pd.set("Parent", Object(*placed));
        pd.set("Open", Object(open && *open == "yes"));
        // The pop-up is added first because its reference is needed for the link from the parent.
        // The two then point at each other, through Parent and Popup.
        const ObjRef popup_ref = doc.add(Object(std::move(pd)));
        if (auto linked = doc.update_dict(
                *placed, [&](Dict &d) { d.set("Popup", Object(popup_ref)); });
            !linked)
          return cos_error(linked.error());
        // Placing made the page's /Annots a direct array: the pop-up is listed beside its parent.
        if (auto listed = placer.add_popup(page, *placed, popup_ref); !listed)
          return cos_error(listed.error());
      }
    }
    ++report.annotations;
  }
  // Comes after the last comment and pop-up are placed and before any reply is linked or looked up
  // in the document.
  if (auto stored = placer.flush(); !stored)
    return cos_error(stored.error());
  for (const auto &[placed, name] : replies) {
    std::optional<ObjRef> target;
    // Names from this import come first; only a name not found among them is searched for in the
    // document, so a reply can attach to a comment that was there before.
    if (const auto found = named.find(name); found != named.end())
      target = found->second;
    else
      target = find_by_name(doc, name);
    // A reply whose parent isn't found, or that names itself, stays an ordinary comment without
    // IRT.
    if (!target || *target == placed)
      continue;
    // A sticky-note reply shows in the comment list under its parent, never as a note icon of
    // its own stretched over the parent's rectangle: it takes the empty appearance the replies
    // made on the page have, in place of the icon its placing built.
    std::optional<ObjRef> empty;
    // The resolved object is held by reply for the length of the if, which keeps d valid while the
    // subtype is read.
    if (const auto reply = doc.resolve(Object(placed)); const Dict *d = reply->as_dict()) {
      if (d->name("Subtype") == std::optional<std::string_view>("Text")) {
        Dict form;
        form.set("Type", Object::name("XObject"));
        form.set("Subtype", Object::name("Form"));
        form.set("BBox", reals({0, 0, 0, 0}));
        empty = doc.add(Object(folvex_cos::object::Stream::from_raw(std::move(form), folvex_cos::bytes::Buffer{})));
      }
    }
    // The link and the new appearance go in with one update. AP is replaced as a whole, so no
    // other appearance state remains from placing. Replies that aren't of subtype Text get only
    // IRT and keep the appearance they have.
    if (auto linked = doc.update_dict(placed,
                                      [&](Dict &d) {
                                        d.set("IRT", Object(*target));
                                        if (!empty)
                                          return;
                                        Dict ap;
                                        ap.set("N", Object(*empty));
                                        d.set("AP", Object(std::move(ap)));
                                      });
        !linked)
      return cos_error(linked.error());
  }
  return {};
}

} // namespace detail
} // namespace folvex_xfdf
