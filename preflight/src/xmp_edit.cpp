// Edits of a document's own XMP packet at the byte ranges of the properties concerned: the
// packet is read with the XML reader's source positions, and only the changed values' text is
// replaced, inserted or cut, so that every other byte of the packet stays as its writer left it.
#include "folvex/preflight/xmp_edit.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/platform/xml.h"
#include "folvex/preflight/xmp.h"

namespace folvex_preflight::xmp {

namespace {

namespace xml = folvex_platform::xml;
using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

constexpr std::string_view rdf_ns = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view dc_ns = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view pdf_ns = "http://ns.adobe.com/pdf/1.3/";
constexpr std::string_view xmp_ns = "http://ns.adobe.com/xap/1.0/";
constexpr int max_search_depth = 8; // rdf:RDF sits at most a few levels below the packet's top

// How a property holds its text: plain, a language alternative (its x-default item), or an
// ordered list (one item holding the whole information text, as the conversion writes it).
enum class Shape : std::uint8_t { Text, Alt, Seq };

struct Mirror {
  std::string_view key; // the information entry
  std::string_view ns;
  std::string_view prefix; // used when the packet binds no prefix to the namespace
  std::string_view local;
  Shape shape;
};

constexpr Mirror mirrors[] = {
    {"Title", dc_ns, "dc", "title", Shape::Alt},
    {"Author", dc_ns, "dc", "creator", Shape::Seq},
    {"Subject", dc_ns, "dc", "description", Shape::Alt},
    {"Keywords", pdf_ns, "pdf", "Keywords", Shape::Text},
};
constexpr Mirror modify_date{"", xmp_ns, "xmp", "ModifyDate", Shape::Text};
constexpr Mirror metadata_date{"", xmp_ns, "xmp", "MetadataDate", Shape::Text};

// Namespace bindings in force, innermost last.
using Bindings = std::vector<std::pair<std::string, std::string>>;

Bindings with_declarations(Bindings bindings, const xml::Node &node) {
  for (const auto &[name, value] : node.attributes) {
    if (name == "xmlns")
      bindings.emplace_back("", value);
    else if (name.starts_with("xmlns:"))
      bindings.emplace_back(name.substr(6), value);
  }
  return bindings;
}

std::string_view prefix_of(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::optional<std::string_view> uri_of(const Bindings &bindings, std::string_view prefix) {
  for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
    if (it->first == prefix)
      return it->second;
  return std::nullopt;
}

// A prefix bound to `uri` here and not shadowed by an inner binding; none when there is none.
std::optional<std::string> prefix_for(const Bindings &bindings, std::string_view uri) {
  for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
    if (!it->first.empty() && it->second == uri && uri_of(bindings, it->first) == uri)
      return it->first;
  return std::nullopt;
}

bool is(const xml::Node &node, const Bindings &bindings, std::string_view ns,
        std::string_view local) {
  return node.is_element() && node.local_name() == local &&
         uri_of(bindings, prefix_of(node.name)) == ns;
}

// Where an element's start tag ends (the index of its ">"), quotes skipped.
std::size_t start_tag_end(std::string_view text, const xml::Node &node) {
  char quote = 0;
  for (std::size_t i = node.begin; i < node.end; ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return node.end - 1;
}

bool self_closing(std::string_view text, const xml::Node &node) {
  const std::size_t end = start_tag_end(text, node);
  return end > node.begin && text[end - 1] == '/';
}

// The bytes between the start and the end tag of an element that is not self-closing.
std::pair<std::size_t, std::size_t> content_of(std::string_view text, const xml::Node &node) {
  const std::size_t from = start_tag_end(text, node) + 1;
  const std::size_t to = node.end == 0 ? std::string_view::npos : text.rfind("</", node.end - 1);
  return {from, to == std::string_view::npos || to < from ? from : to};
}

// The range of attribute `name` in an element's start tag, from the white space before it to
// past its closing quote, and the range of its value.
struct AttributeAt {
  std::size_t start = 0, end = 0, value_start = 0, value_end = 0;
};

std::optional<AttributeAt> attribute_at(std::string_view text, const xml::Node &node,
                                        std::string_view name) {
  const std::size_t tag_end = start_tag_end(text, node);
  char quote = 0;
  for (std::size_t i = node.begin + 1; i < tag_end; ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    const bool starts = folvex_cos::utf8::is_white_space(static_cast<unsigned char>(text[i - 1]));
    if (!starts || text.substr(i, name.size()) != name)
      continue;
    std::size_t at = i + name.size();
    while (at < tag_end && folvex_cos::utf8::is_white_space(static_cast<unsigned char>(text[at])))
      ++at;
    if (at >= tag_end || text[at] != '=')
      continue;
    ++at;
    while (at < tag_end && folvex_cos::utf8::is_white_space(static_cast<unsigned char>(text[at])))
      ++at;
    if (at >= tag_end || (text[at] != '"' && text[at] != '\''))
      continue;
    const std::size_t close = text.find(text[at], at + 1);
    if (close == std::string_view::npos || close >= tag_end)
      return std::nullopt;
    std::size_t start = i;
    while (start > node.begin &&
           folvex_cos::utf8::is_white_space(static_cast<unsigned char>(text[start - 1])))
      --start;
    return AttributeAt{start, close + 1, at + 1, close};
  }
  return std::nullopt;
}

struct Found {
  const xml::Node *rdf = nullptr;
  Bindings rdf_bindings;
};

bool find_rdf(const xml::Node &node, const Bindings &outer, int depth, Found &found) {
  if (depth > max_search_depth || !node.is_element())
    return false;
  const Bindings bindings = with_declarations(outer, node);
  if (is(node, bindings, rdf_ns, "RDF")) {
    found = {&node, bindings};
    return true;
  }
  for (const auto &child : node.children)
    if (find_rdf(child, bindings, depth + 1, found))
      return true;
  return false;
}

// One change of the text.
struct Change {
  std::size_t start = 0, end = 0;
  std::string text;
};

std::string applied(std::string_view text, const Change &change) {
  std::string out;
  out.reserve(text.size() + change.text.size());
  out.append(text.substr(0, change.start)).append(change.text).append(text.substr(change.end));
  return out;
}

// Text for the packet: XML-escaped, and in a packet that is not UTF-8 every letter outside ASCII
// as a character reference, which every encoding can carry.
std::string escaped(std::string_view value, bool utf8, bool attribute) {
  std::string out;
  const std::string plain = esc(value);
  folvex_cos::utf8::for_each(plain, [&](char32_t c, std::size_t, std::size_t) {
    if (attribute && c == '\'')
      out.append("&apos;");
    else if (!utf8 && c > 0x7F)
      out.append(fmt::format("&#x{:X};", static_cast<std::uint32_t>(c)));
    else
      folvex_cos::utf8::append(out, c);
  });
  return out;
}

std::string qualified(std::string_view prefix, std::string_view local) {
  return prefix.empty() ? std::string(local) : fmt::format("{}:{}", prefix, local);
}

// The content a property of this shape gets for a value.
std::string inner(const Mirror &mirror, std::string_view rdf, const std::string &value) {
  switch (mirror.shape) {
  case Shape::Alt:
    return fmt::format("<{0}><{1} xml:lang=\"x-default\">{2}</{1}></{0}>", qualified(rdf, "Alt"),
                       qualified(rdf, "li"), value);
  case Shape::Seq:
    return fmt::format("<{0}><{1}>{2}</{1}></{0}>", qualified(rdf, "Seq"), qualified(rdf, "li"),
                       value);
  case Shape::Text:
    break;
  }
  return value;
}

// The element's whole range replaced by the element with new content, or its content alone.
Change content_change(std::string_view text, const xml::Node &node, std::string content) {
  if (self_closing(text, node))
    return {node.begin, node.end, fmt::format("<{0}>{1}</{0}>", node.name, content)};
  const auto [from, to] = content_of(text, node);
  return {from, to, std::move(content)};
}

const xml::Node *first_item(const xml::Node &list, const Bindings &bindings, bool x_default) {
  const xml::Node *first = nullptr;
  for (const auto &child : list.children) {
    if (!is(child, with_declarations(bindings, child), rdf_ns, "li"))
      continue;
    if (!first)
      first = &child;
    if (!x_default)
      break;
    if (const std::string *lang = child.attribute("xml:lang"); lang && *lang == "x-default")
      return &child;
  }
  return first;
}

std::size_t item_count(const xml::Node &list, const Bindings &bindings) {
  std::size_t count = 0;
  for (const auto &child : list.children)
    count += is(child, with_declarations(bindings, child), rdf_ns, "li") ? 1 : 0;
  return count;
}

// The change that gives a property element the value, keeping its list and the other items of
// a language alternative.
Change set_element(std::string_view text, const xml::Node &node, const Bindings &bindings,
                   const Mirror &mirror, std::string_view rdf, const std::string &value) {
  if (mirror.shape == Shape::Text)
    return content_change(text, node, value);
  const std::string_view list_name = mirror.shape == Shape::Alt ? "Alt" : "Seq";
  for (const auto &child : node.children) {
    const Bindings inside = with_declarations(bindings, child);
    if (!is(child, inside, rdf_ns, list_name) || self_closing(text, child))
      continue;
    const bool alt = mirror.shape == Shape::Alt;
    const xml::Node *item = first_item(child, inside, alt);
    if (item && (alt || item_count(child, inside) == 1))
      return content_change(text, *item, value);
    return content_change(
        text, child, fmt::format("<{0}>{1}</{0}>", qualified(prefix_of(child.name), "li"), value));
  }
  return content_change(text, node, inner(mirror, rdf, value));
}

// The packet with one property set (or taken out when the value is empty); none when it cannot
// be read or has no rdf:RDF element to hold the property, or, with `add` false, when the packet
// does not hold the property.
std::optional<std::string> with_property(std::string_view text, const Mirror &mirror,
                                         std::string_view value, bool add = true) {
  xml::Options options;
  options.max_nodes = max_packet_nodes;
  options.refuse_nul = true;
  options.ranges = true;
  const auto read = xml::parse(text, options);
  if (!read)
    return std::nullopt;
  Found found;
  for (const auto &top : read->children)
    if (find_rdf(top, {}, 0, found))
      break;
  if (!found.rdf || self_closing(text, *found.rdf))
    return std::nullopt;
  const bool utf8 = folvex_cos::utf8::valid(text);
  const std::string_view rdf = prefix_of(found.rdf->name);

  const xml::Node *holder = nullptr; // the first description binding the property's namespace
  Bindings holder_bindings;
  const xml::Node *first = nullptr;
  Bindings first_bindings;
  for (const auto &description : found.rdf->children) {
    const Bindings bindings = with_declarations(found.rdf_bindings, description);
    if (!is(description, bindings, rdf_ns, "Description"))
      continue;
    if (!first)
      first = &description, first_bindings = bindings;
    if (!holder && prefix_for(bindings, mirror.ns))
      holder = &description, holder_bindings = bindings;
    for (const auto &child : description.children) {
      const Bindings inside = with_declarations(bindings, child);
      if (!is(child, inside, mirror.ns, mirror.local))
        continue;
      if (value.empty())
        return applied(text, {child.begin, child.end, {}});
      return applied(text,
                     set_element(text, child, inside, mirror, rdf, escaped(value, utf8, false)));
    }
    for (const auto &[name, ignored] : description.attributes) {
      const std::string_view prefix = prefix_of(name);
      if (prefix.empty() || prefix == "xmlns" || name.substr(prefix.size() + 1) != mirror.local ||
          uri_of(bindings, prefix) != mirror.ns)
        continue;
      const auto at = attribute_at(text, description, name);
      if (!at)
        return std::nullopt;
      if (!value.empty() && mirror.shape == Shape::Text)
        return applied(text, {at->value_start, at->value_end, escaped(value, utf8, true)});
      // A list written as an attribute is not XMP: it goes, and the element takes its place.
      std::string cut = applied(text, {at->start, at->end, {}});
      if (value.empty())
        return cut;
      return with_property(cut, mirror, value);
    }
  }
  if (!add)
    return std::nullopt;
  if (value.empty())
    return std::string(text);

  const std::string content = inner(mirror, rdf, escaped(value, utf8, false));
  if (!holder && !first) {
    const std::size_t to = content_of(text, *found.rdf).second;
    const std::string description = qualified(rdf, "Description");
    return applied(
        text,
        {to, to,
         fmt::format("<{0} {1}=\"\" xmlns:{2}=\"{3}\"><{2}:{4}>{5}</{2}:{4}></{0}>", description,
                     qualified(rdf, "about"), mirror.prefix, mirror.ns, mirror.local, content)});
  }
  const xml::Node &description = holder ? *holder : *first;
  const Bindings &bindings = holder ? holder_bindings : first_bindings;
  std::string element;
  if (const auto prefix = prefix_for(bindings, mirror.ns))
    element = fmt::format("<{0}>{1}</{0}>", qualified(*prefix, mirror.local), content);
  else
    element = fmt::format("<{0}:{1} xmlns:{0}=\"{2}\">{3}</{0}:{1}>", mirror.prefix, mirror.local,
                          mirror.ns, content);
  if (self_closing(text, description)) {
    const std::size_t slash = start_tag_end(text, description) - 1;
    return applied(text, {slash, slash + 2, fmt::format(">{}</{}>", element, description.name)});
  }
  const std::size_t to = content_of(text, description).second;
  return applied(text, {to, to, element});
}

// UTF-16 packets (a byte order mark, or "<" as a 16-bit unit) are edited as UTF-8 and written
// back in their own byte order.
enum class Units : std::uint8_t { Utf8, Big, Little };

Units units_of(std::string_view bytes) {
  if (bytes.size() >= 2) {
    const auto a = static_cast<unsigned char>(bytes[0]);
    const auto b = static_cast<unsigned char>(bytes[1]);
    if ((a == 0xFE && b == 0xFF) || (a == 0 && b != 0))
      return Units::Big;
    if ((a == 0xFF && b == 0xFE) || (a != 0 && b == 0))
      return Units::Little;
  }
  return Units::Utf8;
}

std::string from_utf16(std::string_view bytes, bool big) {
  std::u32string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = [&](std::size_t at) {
      const auto hi = static_cast<unsigned char>(bytes[big ? at : at + 1]);
      const auto lo = static_cast<unsigned char>(bytes[big ? at + 1 : at]);
      return static_cast<char32_t>((hi << 8) | lo);
    };
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    out.push_back(c);
  }
  return folvex_cos::utf8::encode(out);
}

std::string to_utf16(std::string_view text, bool big) {
  std::string out;
  const auto put = [&](char32_t unit) {
    const char hi = static_cast<char>((unit >> 8) & 0xFF);
    const char lo = static_cast<char>(unit & 0xFF);
    out.push_back(big ? hi : lo);
    out.push_back(big ? lo : hi);
  };
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  });
  return out;
}

// Runs `edit` over the packet text in the packet's own encoding.
template <typename Edit>
std::optional<std::string> in_own_units(std::string_view bytes, Edit &&edit) {
  const Units units = units_of(bytes);
  if (units == Units::Utf8)
    return edit(bytes);
  const bool big = units == Units::Big;
  auto changed = edit(from_utf16(bytes, big));
  if (!changed)
    return std::nullopt;
  return to_utf16(*changed, big);
}

// The catalog's metadata stream: its reference and the stream.
struct Packet {
  ObjRef ref;
  Stream stream;
  std::string bytes;
};

std::optional<Packet> packet_of(const Document &document) {
  const auto root = document.root();
  if (!root)
    return std::nullopt;
  const auto catalog = document.get(root->num);
  const Dict *cat = catalog ? catalog->dict_or_stream_dict() : nullptr;
  const Object *entry = cat ? cat->get("Metadata") : nullptr;
  const auto ref = entry ? entry->as_ref() : std::nullopt;
  if (!ref)
    return std::nullopt;
  const auto object = document.get(ref->num);
  const Stream *stream = object ? object->as_stream() : nullptr;
  if (!stream)
    return std::nullopt;
  const auto decoded = stream->decoded_within(max_packet_bytes + 1);
  if (!decoded || decoded->size() > max_packet_bytes)
    return std::nullopt;
  return Packet{*ref, *stream,
                std::string(reinterpret_cast<const char *>(decoded->data()), decoded->size())};
}

// The packet stored back unfiltered, as metadata streams are kept so that any reader finds it;
// the stream's other entries stay.
void store(Document &document, const Packet &packet, const std::string &text) {
  Dict dict = packet.stream.dict;
  for (const char *key : {"Filter", "DecodeParms", "DL", "Length"})
    dict.remove(key);
  const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
  document.set(
      packet.ref.num, packet.ref.gen,
      Object(Stream::from_raw(std::move(dict), std::span<const std::uint8_t>(data, text.size()))));
}

} // namespace

std::optional<std::string> with_info(std::string_view packet, std::string_view key,
                                     std::string_view value, std::string_view now) {
  const Mirror *mirror = nullptr;
  for (const Mirror &m : mirrors)
    if (m.key == key)
      mirror = &m;
  if (!mirror)
    return std::nullopt;
  auto changed = with_property(packet, *mirror, value);
  for (const Mirror *date : {&modify_date, &metadata_date})
    if (changed)
      changed = with_property(*changed, *date, now);
  return changed;
}

std::optional<std::string> with_dates(std::string_view packet, std::string_view date) {
  std::optional<std::string> out;
  for (const Mirror *mirror : {&modify_date, &metadata_date})
    // Only a date the packet holds is moved: a packet without one gains none at saving.
    if (auto changed = with_property(out ? *out : packet, *mirror, date, false))
      out = std::move(changed);
  return out;
}

void mirror_info(Document &document, std::string_view key, std::string_view now) {
  const auto packet = packet_of(document);
  if (!packet)
    return;
  const std::string stored = info(document, key).value_or(std::string());
  const auto changed = in_own_units(
      packet->bytes, [&](std::string_view text) { return with_info(text, key, stored, now); });
  if (changed && *changed != packet->bytes)
    store(document, *packet, *changed);
}

void stamp_dates(Document &document, std::string_view pdf_date) {
  const auto packet = packet_of(document);
  if (!packet || !document.edits.contains(packet->ref.num))
    return;
  const auto date = iso_date(pdf_date);
  if (!date)
    return;
  const auto changed =
      in_own_units(packet->bytes, [&](std::string_view text) { return with_dates(text, *date); });
  if (changed && *changed != packet->bytes)
    store(document, *packet, *changed);
}

} // namespace folvex_preflight::xmp
