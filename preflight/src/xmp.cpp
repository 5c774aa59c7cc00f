// Reading XMP properties by substring search and writing the fixed packet of a conversion.
#include "folvex/preflight/xmp.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "folvex/cos/utf8.h"

namespace folvex_preflight::xmp {

namespace {

using folvex_cos::object::Object;

// Copies the gaps between hits and resumes past each one, so inserted text is not searched again
// within the same call. `from` must not be empty: an empty needle is found at `pos` without
// advancing it, and the loop would not end.
void replace_all(std::string &text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out.append(text, pos, hit - pos).append(to);
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

// Each replacement in turn over the whole text.
std::string replaced(std::string_view text,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  std::string out(text);
  for (const auto &[from, to] : pairs)
    replace_all(out, from, to);
  return out;
}

std::string trimmed_unescaped(std::string_view text) {
  return unescape(folvex_cos::utf8::trim_white_space(text));
}

// name="…" or name='…' when the opening is found; the outer optional says whether it was.
std::optional<std::optional<std::string>> attribute(std::string_view packet, std::string_view name,
                                                    char quote) {
  // The name, the equals sign and the quote are searched as one run of bytes, so an attribute with
  // white space around its equals sign does not match.
  std::string opening(name);
  opening.push_back('=');
  opening.push_back(quote);
  const std::size_t at = packet.find(opening);
  if (at == std::string_view::npos)
    return std::nullopt;
  const std::size_t start = at + opening.size();
  const std::size_t end = packet.find(quote, start);
  // An opening without its closing quote still counts as found, with no value inside, which makes
  // value() stop here instead of trying the other quote or the element form.
  if (end == std::string_view::npos)
    return std::optional<std::string>{};
  return std::optional<std::string>{unescape(packet.substr(start, end - start))};
}

// Matches a start tag without attributes. For a list the text of its first item is returned,
// whatever its language; content without an item is returned whole, nested markup included.
std::optional<std::string> element(std::string_view packet, std::string_view name) {
  const std::string start_tag = "<" + std::string(name) + ">";
  const std::string end_tag = "</" + std::string(name) + ">";
  const std::size_t at = packet.find(start_tag);
  if (at == std::string_view::npos)
    return std::nullopt;
  const std::size_t start = at + start_tag.size();
  const std::size_t end = packet.find(end_tag, start);
  if (end == std::string_view::npos)
    return std::nullopt;
  const std::string_view content = packet.substr(start, end - start);
  // Searched without the closing bracket because an item may carry attributes such as xml:lang;
  // the bracket found next marks where its text begins.
  const std::size_t li = content.find("<rdf:li");
  if (li == std::string_view::npos)
    return trimmed_unescaped(content);
  const std::size_t open_end = content.find('>', li);
  if (open_end == std::string_view::npos)
    return std::nullopt;
  const std::size_t item_end = content.find("</rdf:li>", open_end + 1);
  if (item_end == std::string_view::npos)
    return std::nullopt;
  return trimmed_unescaped(content.substr(open_end + 1, item_end - open_end - 1));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The template's lines up to the namespaces, the identification's namespace and the text before
// the part digit, between it and the properties, and after them. Without an identification the
// description closes after the xmp namespace.
constexpr std::string_view head =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\"\n"
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
// Starts with a line break and ends the start tag itself, since `head` leaves rdf:Description open
// for one more namespace declaration.
constexpr std::string_view before_part = "\n"
                                         "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                                         "<pdfaid:part>";
constexpr std::string_view after_part = "</pdfaid:part>\n"
                                        "<pdfaid:conformance>B</pdfaid:conformance>\n";
constexpr std::string_view tail = "  </rdf:Description>\n"
                                  "</rdf:RDF>\n"
                                  "</x:xmpmeta>\n"
                                  "<?xpacket end=\"w\"?>";

// The markup wrapped around one information entry. The order of the table is the order of the
// lines in the packet.
struct Property {
  std::string_view key;
  std::string_view open;
  std::string_view close;
  bool date = false;
};

constexpr Property properties[] = {
    {"Title", "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">",
     "</rdf:li></rdf:Alt></dc:title>"},
    {"Author", "<dc:creator><rdf:Seq><rdf:li>", "</rdf:li></rdf:Seq></dc:creator>"},
    {"Subject", "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">",
     "</rdf:li></rdf:Alt></dc:description>"},
    {"Keywords", "<pdf:Keywords>", "</pdf:Keywords>"},
    {"Producer", "<pdf:Producer>", "</pdf:Producer>"},
    {"Creator", "<xmp:CreatorTool>", "</xmp:CreatorTool>"},
    {"CreationDate", "<xmp:CreateDate>", "</xmp:CreateDate>", true},
    {"ModDate", "<xmp:ModifyDate>", "</xmp:ModifyDate>", true},
};

} // namespace

// A missing entry, one that is not a string and an empty string all give none. packet() then
// leaves the property out, and mirror_info() takes it out of an existing packet.
std::optional<std::string> info(const folvex_cos::document::Document &document,
                                std::string_view key) {
  const Object *entry = document.trailer.get("Info");
  if (!entry)
    return std::nullopt;
  const auto dictionary = document.resolve(*entry);
  const auto *dict = dictionary->dict_or_stream_dict();
  if (!dict)
    return std::nullopt;
  const Object *stored = dict->get(key);
  if (!stored)
    return std::nullopt;
  // The entry's value may itself be an indirect reference, so it is resolved separately from the
  // dictionary.
  const auto resolved = document.resolve(*stored);
  const auto *string = resolved->as_string();
  if (!string)
    return std::nullopt;
  std::string text = string->to_text();
  if (text.empty())
    return std::nullopt;
  return text;
}

// The ampersand goes first. Were it last, "<" would become "&lt;" and then "&amp;lt;". Apostrophes
// stay as they are, which suits element text and double-quoted attributes.
std::string esc(std::string_view text) {
  return replaced(text, {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}});
}

// The ampersand goes last, so "&amp;lt;" yields the text "&lt;" and not "<". Numeric character
// references are left unchanged.
std::string unescape(std::string_view text) {
  return replaced(text, {{"&lt;", "<"},
                         {"&gt;", ">"},
                         {"&quot;", "\""},
                         {"&apos;", "'"},
                         {"&amp;", "&"}});
}

// Turns "D:20240305143000+01'00'" into "2024-03-05T14:30:00+01:00". Digits after the fourteenth
// are ignored.
std::optional<std::string> iso_date(std::string_view pdf_date) {
  std::string_view text = folvex_cos::utf8::trim_white_space(pdf_date);
  while (text.starts_with("D:"))
    text.remove_prefix(2);
  std::size_t run = 0;
  while (run < text.size() && is_digit(text[run]))
    ++run;
  // The year is the one field without a fallback, so fewer than four leading digits give none.
  if (run < 4)
    return std::nullopt;
  const std::string_view digits = text.substr(0, run);
  // A field counts when both its digits are present. "2024031" has a run of 7: the month at 4
  // needs 6 and is "03", while the day at 6 needs 8 and falls back to "01".
  const auto field = [&](std::size_t from, std::string_view fallback) {
    return run >= from + 2 ? digits.substr(from, 2) : fallback;
  };
  // Stays "Z" when the digits are followed by nothing or by anything other than a sign.
  std::string zone = "Z";
  const std::string_view rest = text.substr(run);
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    // Keeping just the digits drops the apostrophes: "+05'30'" gives "0530" and so "+05:30".
    // Without a full pair, hours or minutes become "00".
    std::string zone_digits;
    for (const char c : rest.substr(1))
      if (is_digit(c))
        zone_digits.push_back(c);
    const std::string hours = zone_digits.size() >= 2 ? zone_digits.substr(0, 2) : "00";
    const std::string minutes = zone_digits.size() >= 4 ? zone_digits.substr(2, 2) : "00";
    zone = std::string(1, rest[0]) + hours + ":" + minutes;
  }
  std::string out(digits.substr(0, 4));
  out.append("-").append(field(4, "01")).append("-").append(field(6, "01"));
  out.append("T").append(field(8, "00")).append(":").append(field(10, "00"));
  out.append(":").append(field(12, "00")).append(zone);
  return out;
}

// An attribute wins over an element of the same name, and double quotes are tried before single
// ones. The name is matched as written, prefix included, without resolving namespaces.
std::optional<std::string> value(std::string_view packet, std::string_view name) {
  if (auto found = attribute(packet, name, '"'))
    return *found;
  if (auto found = attribute(packet, name, '\''))
    return *found;
  return element(packet, name);
}

std::string packet(const folvex_cos::document::Document &document, std::optional<int> part) {
  std::string lines;
  for (const Property &property : properties) {
    const auto text = info(document, property.key);
    if (!text)
      continue;
    // Dates skip esc() because iso_date() builds them from digits and fixed punctuation that needs
    // no escaping. A date it cannot read drops its property, not the packet.
    const auto shown = property.date ? iso_date(*text) : std::optional<std::string>(esc(*text));
    if (!shown)
      continue;
    lines.append("   ").append(property.open).append(*shown).append(property.close);
    lines.push_back('\n');
  }
  // Either branch must finish the start tag that `head` leaves open before the property lines can
  // follow as its children.
  std::string out(head);
  if (part)
    out.append(before_part).append(std::to_string(*part)).append(after_part);
  else
    out.append(">\n");
  out.append(lines).append(tail);
  return out;
}

} // namespace folvex_preflight::xmp
