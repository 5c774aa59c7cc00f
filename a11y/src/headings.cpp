// The tagged headings: a bounded walk of the structure tree, the marked content under each
// heading, and the text of that content read once per page.
#include "folvex/a11y/headings.h"

#include <map>
#include <set>

#include "folvex/a11y/alt.h"
#include "folvex/a11y/content.h"
#include "folvex/content/content_stream.h"
#include "folvex/cos/utf8.h"
#include "folvex/fonts/pdf.h"
#include "folvex/model/pages.h"

namespace folvex_a11y::headings {

namespace {

using folvex_content::op_code;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr double tj_space = -200; // a TJ adjustment below this reads as a word gap

// Bytes from 0x80 up are parts of longer UTF-8 sequences and must not be judged one at a time, or
// a character could be split. The cast is needed because char may be signed.
bool is_space(char c) {
  return static_cast<unsigned char>(c) < 0x80 && folvex_cos::utf8::is_white_space(c);
}

// The text split at white space and joined with single spaces.
std::string normalised(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i]))
      ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i]))
      ++i;
    if (i > start) {
      // The space goes in front of second and later words only, so "  A \n B " becomes "A B" with
      // none at the ends.
      if (!out.empty())
        out += ' ';
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

// The first `count` characters of UTF-8 text.
std::string first_chars(const std::string &text, std::size_t count) {
  std::size_t i = 0;
  // Stepping by whole decoded characters keeps the cut from falling inside a sequence. The minimum
  // below covers a length that reaches past the end.
  for (std::size_t n = 0; n < count && i < text.size(); ++n)
    i += folvex_cos::utf8::decode_at(text, i).length;
  return text.substr(0, std::min(i, text.size()));
}

std::optional<std::int64_t> mcid_of(const Dict &properties) {
  const Object *mcid = properties.get("MCID");
  return mcid ? mcid->as_int() : std::nullopt;
}

// Each MCID's text on a page.
std::map<std::int64_t, std::string> mcid_texts(const folvex_cos::document::Document &document,
                                               const Dict &page) {
  std::map<std::int64_t, std::string> texts;
  const Dict resources = content::Walk::sub(document, page, "Resources");
  const Dict fonts = content::Walk::sub(document, resources, "Font");
  const Dict properties = content::Walk::sub(document, resources, "Properties");
  const auto bytes = alt::page_content(document, page);
  // One entry for each open BDC or BMC, empty when it has no MCID. The empty entries keep every
  // EMC paired with the level it closes.
  std::vector<std::optional<std::int64_t>> stack;
  std::optional<std::string> font;
  std::map<std::string, folvex_fonts::pdf::Metrics, std::less<>> metrics;
  // Finds the text to append to: that of the innermost level with an MCID. Text in a plain BMC
  // inside MCID 3 therefore goes to 3. It's null without a usable font, outside any MCID, or once
  // the text is full. The size is tested before appending, so one last piece may pass
  // max_mcid_text.
  auto target = [&]() -> std::string * {
    if (!font || !metrics.contains(*font))
      return nullptr;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if (*it) {
        std::string &text = texts[**it];
        return text.size() < max_mcid_text ? &text : nullptr;
      }
    return nullptr;
  };
  // This dereferences font, so it may be called only after target() has returned a text, which
  // shows that a font is set.
  auto decoded = [&](const Object &operand) {
    const auto *string = operand.as_string();
    const auto found = metrics.find(*font);
    return string && found != metrics.end() ? found->second.decode(string->bytes) : std::string();
  };
  folvex_content::parse_each(bytes, [&](const folvex_content::Op &op) {
    const auto &operands = op.operands;
    switch (op_code(op.operator_)) {
    case op_code("BDC"): {
      std::optional<std::int64_t> id;
      if (operands.size() >= 2) {
        if (const Dict *d = operands[1].as_dict()) {
          id = mcid_of(*d);
        } else if (const auto named = operands[1].as_name()) {
          if (const Object *entry = properties.get(*named)) {
            const auto resolved = document.resolve(*entry);
            if (const Dict *d = resolved->dict_or_stream_dict())
              id = mcid_of(*d);
          }
        }
      }
      // Pushed even when no MCID was found, since the matching EMC will pop an entry regardless.
      stack.push_back(id);
      break;
    }
    case op_code("BMC"):
      stack.push_back(std::nullopt);
      break;
    case op_code("EMC"):
      if (!stack.empty())
        stack.pop_back();
      break;
    case op_code("Tf"): {
      const auto name = operands.empty() ? std::nullopt : operands[0].as_name();
      if (!name) {
        // A Tf without a name leaves no current font, so the text after it is dropped until
        // another Tf names one with metrics.
        font.reset();
        break;
      }
      font = std::string(*name);
      // Metrics are built once for each font name on the page, however often it's selected. A name
      // missing from the resources gets none, and target() then refuses its text.
      if (!metrics.contains(*name))
        if (const Object *entry = fonts.get(*name)) {
          const auto resolved = document.resolve(*entry);
          if (const Dict *d = resolved->dict_or_stream_dict())
            metrics.emplace(std::string(*name),
                            folvex_fonts::pdf::Metrics::from_dict(document, *d));
        }
      break;
    }
    case op_code("T*"):
    case op_code("TD"):
    case op_code("Td"):
    case op_code("Tm"):
      // A move of the text position is read as a word gap. Surplus spaces do no harm, because
      // normalised() later reduces them to one.
      if (std::string *text = target())
        *text += ' ';
      break;
    case op_code("Tj"):
      if (std::string *text = target(); text && !operands.empty())
        *text += decoded(operands.back());
      break;
    case op_code("'"):
    case op_code("\""):
      // Both operators move to the next line before showing text, hence the space. The string is
      // the last operand: the double quote takes two spacing numbers before it.
      if (std::string *text = target(); text && !operands.empty()) {
        *text += ' ';
        *text += decoded(operands.back());
      }
      break;
    case op_code("TJ"):
      if (std::string *text = target(); text && !operands.empty())
        if (const auto *array = operands[0].as_array())
          for (const Object &item : *array) {
            if (const auto n = item.as_f64()) {
              // Adjustments are subtracted from the position, so negative ones widen the gap.
              // Between "Hel" and "lo", -100 gives "Hello" and -250 gives "Hel lo"; exactly -200
              // adds no space.
              if (*n < tj_space)
                *text += ' ';
            } else if (item.as_string()) {
              *text += decoded(item);
            }
          }
      break;
    default:
      break;
    }
    return true;
  });
  return texts;
}

// A structure element with its own copy of the dictionary, which stays valid after the resolved
// object is released. The reference is empty for an element written directly in its parent.
struct Element {
  std::optional<ObjRef> ref;
  Dict dict;
};

// Goes through the tree in document order. walk() looks for headings, and heading() hands the
// subtree of each to marks() for its content. Both share visited_ and the visit count, so the
// limits apply to the whole tree and not to each heading.
class Walker {
public:
  explicit Walker(const folvex_cos::document::Document &document, const Dict &root)
      : document_(document), pages_(folvex_model::pages::pages(document)),
        role_map_(content::Walk::sub(document, root, "RoleMap")) {
    for (std::size_t i = 0; i < pages_.size(); ++i)
      page_index_.emplace(pages_[i].id, i);
  }

  void walk(const Object &kid, std::optional<ObjRef> page, unsigned level, std::size_t depth);
  std::vector<Heading> result;

private:
  // Refused visits count as well, so once max_visits is passed every later call is refused.
  // Reaching max_headings stops the walk in the same way.
  bool count_visit(std::size_t depth) {
    ++visits_;
    return visits_ <= max_visits && depth <= max_depth && result.size() < max_headings;
  }
  std::optional<Element> element_of(const Object &kid) const;
  void marks(const Object &kid, std::optional<ObjRef> page, std::size_t depth,
             std::vector<MarkRef> &out);
  void heading(const Element &element, std::optional<ObjRef> page, unsigned level,
               std::size_t depth);
  std::optional<std::string> text_key(const Dict &dict, std::string_view key) const {
    return content::text_of(document_, dict, key);
  }
  std::string content_text(const std::vector<MarkRef> &marks, std::size_t page);

  const folvex_cos::document::Document &document_;
  std::vector<folvex_model::pages::Page> pages_;
  Dict role_map_;
  std::map<ObjRef, std::size_t> page_index_;
  std::set<ObjRef> visited_;
  std::size_t visits_ = 0;
  // The texts by page index and then by MCID, filled when a heading first needs the page.
  std::map<std::size_t, std::map<std::int64_t, std::string>> texts_;
};

std::optional<Element> Walker::element_of(const Object &kid) const {
  Element element;
  if (const auto ref = kid.as_ref()) {
    const auto object = document_.get(ref->num);
    const Dict *d = object->dict_or_stream_dict();
    if (!d)
      return std::nullopt;
    element = {*ref, *d};
  } else if (const Dict *d = kid.as_dict()) {
    element = {std::nullopt, *d};
  } else {
    return std::nullopt;
  }
  // Structure elements carry an S entry. Requiring it rejects other kids such as marked-content
  // references, which have none.
  if (!element.dict.contains("S"))
    return std::nullopt;
  return element;
}

void Walker::walk(const Object &kid, std::optional<ObjRef> page, unsigned level,
                  std::size_t depth) {
  if (!count_visit(depth))
    return;
  if (const auto *array = kid.as_array()) {
    for (const Object &item : *array)
      walk(item, page, level, depth + 1);
    return;
  }
  // A reference is entered once, which ends cycles and keeps an element with two parents from
  // being reported twice. Direct objects have no reference to remember and are bounded by
  // count_visit().
  if (const auto ref = kid.as_ref())
    if (!visited_.insert(*ref).second)
      return;
  const auto element = element_of(kid);
  if (!element)
    return;
  // The page is inherited: an element without Pg uses that of its nearest ancestor that has one.
  if (const auto pg = element->dict.reference("Pg"))
    page = pg;
  unsigned child_level = level;
  if (const auto s = element->dict.name("S")) {
    const std::string type = alt::standard(document_, role_map_, *s);
    if (type == "H") {
      // A plain H takes its level from the number of Art, Part and Sect elements around it: 2
      // inside two nested Sects, and 1 both inside one and outside any.
      heading(*element, page, level > 1 ? level : 1, depth);
      return;
    }
    if (type.size() == 2 && type[0] == 'H' && type[1] >= '1' && type[1] <= '6') {
      // H1 to H6 take the level from their name, whatever the nesting. Like H, they end this
      // branch: heading() reads everything below as content, so a heading nested in another isn't
      // listed separately.
      heading(*element, page, static_cast<unsigned>(type[1] - '0'), depth);
      return;
    }
    if (type == "Art" || type == "Part" || type == "Sect")
      child_level = std::min(level + 1, 255u);
  }
  if (const Object *k = element->dict.get("K"))
    walk(*k, page, child_level, depth + 1);
}

// Appends the marked content below a heading to out, in tree order, passing the page down as
// walk() does.
void Walker::marks(const Object &kid, std::optional<ObjRef> page, std::size_t depth,
                   std::vector<MarkRef> &out) {
  if (!count_visit(depth))
    return;
  if (const auto ref = kid.as_ref())
    if (!visited_.insert(*ref).second)
      return;
  // A bare integer kid is an MCID on the inherited page, which may still be unknown here.
  if (kid.kind() == Object::Kind::Integer) {
    out.push_back({page, *kid.as_int()});
    return;
  }
  if (const auto *array = kid.as_array()) {
    for (const Object &item : *array)
      marks(item, page, depth + 1, out);
    return;
  }
  // A marked-content reference may name its own page, which wins over the inherited one, so a
  // heading can span two pages.
  if (const Dict *d = kid.as_dict(); d && d->name("Type") == "MCR") {
    const Object *mcid = d->get("MCID");
    const auto id = mcid ? mcid->as_int() : std::nullopt;
    if (id)
      out.push_back({d->reference("Pg") ? d->reference("Pg") : page, *id});
    return;
  }
  const auto element = element_of(kid);
  if (!element)
    return;
  if (const Object *k = element->dict.get("K"))
    marks(*k, element->dict.reference("Pg") ? element->dict.reference("Pg") : page, depth + 1, out);
}

std::string Walker::content_text(const std::vector<MarkRef> &list, std::size_t heading_page) {
  std::string joined;
  std::size_t collected = 0;
  for (const MarkRef &mark : list) {
    // Tested before a piece is added, so the text can pass max_content_text by one piece but no
    // further pages are read after that.
    if (collected > max_content_text)
      break;
    // An MCID is unique only within its page. A mark without a page, or with one that isn't in the
    // page list, is looked up on the heading's page.
    std::size_t index = heading_page;
    if (mark.page)
      if (const auto at = page_index_.find(*mark.page); at != page_index_.end())
        index = at->second;
    if (index >= pages_.size())
      continue;
    // Reading a page means parsing its whole content, so the result is kept: ten headings on one
    // page cost one parse.
    auto cached = texts_.find(index);
    if (cached == texts_.end())
      cached = texts_.emplace(index, mcid_texts(document_, pages_[index].dict)).first;
    const auto piece = cached->second.find(mark.mcid);
    if (piece == cached->second.end())
      continue;
    if (!joined.empty())
      joined += ' ';
    joined += piece->second;
    collected += piece->second.size() + 1;
  }
  return normalised(joined);
}

void Walker::heading(const Element &element, std::optional<ObjRef> page, unsigned level,
                     std::size_t depth) {
  std::vector<MarkRef> list;
  // The marks are collected even when ActualText will supply the text, because the page may have
  // to come from them.
  if (const Object *k = element.dict.get("K"))
    marks(*k, page, depth + 1, list);
  std::optional<ObjRef> at = page;
  // Without an inherited page, the first mark that names one decides where the heading is. If none
  // does, or the page isn't in the document, the heading is left out, as there's no place to point
  // to.
  if (!at)
    for (const MarkRef &mark : list)
      if (mark.page) {
        at = mark.page;
        break;
      }
  if (!at)
    return;
  const auto index = page_index_.find(*at);
  if (index == page_index_.end())
    return;
  // The sources are tried in order: ActualText, the page content, Alt, then the element's title T.
  // A heading with none of them is dropped.
  std::optional<std::string> text = text_key(element.dict, "ActualText");
  if (!text) {
    std::string from_content = content_text(list, index->second);
    if (!from_content.empty())
      text = std::move(from_content);
  }
  if (!text)
    text = text_key(element.dict, "Alt");
  if (!text)
    text = text_key(element.dict, "T");
  if (!text)
    return;
  // The text is normalised before it's cut, so runs of white space don't use up the character
  // limit. The level is clamped before the cast, which would otherwise turn 256 into 0.
  result.push_back({first_chars(normalised(*text), max_text_chars), index->second, element.ref,
                    static_cast<std::uint8_t>(std::min(level, 255u))});
}

} // namespace

std::vector<Heading> headings(const folvex_cos::document::Document &document) {
  const auto root = alt::tree_root(document);
  if (!root)
    return {};
  Walker walker(document, *root);
  if (const Object *k = root->get("K"))
    walker.walk(*k, std::nullopt, 0, 0);
  // The result is a member of walker, not a local variable, so without std::move the return would
  // copy it.
  return std::move(walker.result);
}

} // namespace folvex_a11y::headings
