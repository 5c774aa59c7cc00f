// Reading, comparing and carrying the PDF/X identification.
#include "folvex/organize/print_standard.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/organize/info.h"
#include "folvex/platform/crypto.h"

namespace folvex_organize::pdfx {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

// Strips ASCII white space and zero bytes from both ends and leaves the inside alone. Text made up
// of nothing else comes out empty, which callers treat as no value.
std::string trim(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
  };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

// The returned pointer leads into the object that the holder keeps alive, so the caller must hold
// on to it while using the dictionary. Null when the trailer's Root isn't a reference or leads to
// no dictionary.
const Dict *catalog_dict(const Document &document, SharedObject &holder) {
  const Object *root = document.trailer.get("Root");
  const auto reference = root ? root->as_ref() : std::nullopt;
  holder = reference ? document.get(reference->num) : nullptr;
  return holder ? holder->dict_or_stream_dict() : nullptr;
}

// The three values PDF defines for Trapped. Case counts, so "true" is refused.
bool trapped_word(std::string_view word) {
  return word == "True" || word == "False" || word == "Unknown";
}

// Reads each distinct profile once and keeps only its digest, within one budget per document.
class ProfileReader {
public:
  // Keeps a reference to the document, which must outlive the reader.
  explicit ProfileReader(const Document &document) : document_(document) {}

  // Fills in the digest and whether it could be had. A missing entry or one that isn't a stream
  // gets the digest of no bytes, so two intents without a profile still compare equal. The flag is
  // only cleared or copied from an earlier result here, so a good read relies on the record's
  // initial value.
  void read(const Object *entry, OutputIntentRecord &record) {
    if (!entry)
      return digest_of({}, record);
    const auto reference = entry->as_ref();
    if (reference) {
      // Intents often share one profile. The second one takes the kept result, a failed one
      // included, and uses up none of the budget.
      if (const auto found = seen_.find(*reference); found != seen_.end()) {
        record.profile_digest = found->second.first;
        record.profile_read = found->second.second;
        return;
      }
    }
    const SharedObject value = document_.resolve(*entry);
    const auto *stream = value ? value->as_stream() : nullptr;
    if (!stream) {
      digest_of({}, record);
    } else if (used_ >= max_profiles_bytes) {
      record.profile_read = false;
    } else {
      // The smaller of the limit per profile and what is left of the total: with 10 bytes left and
      // a limit of 50, it is 10. The branch above has ruled out a used-up budget, so the
      // subtraction can't wrap around.
      const std::uint64_t limit = std::min(max_profile_bytes, max_profiles_bytes - used_);
      // If the stream can't be decoded within the limit, its stored bytes are hashed instead. Such
      // a digest then matches only profiles whose hashed bytes are the same in that stored form.
      auto bytes = stream->decoded_within(limit);
      if (!bytes)
        bytes = stream->raw_within(limit);
      if (bytes) {
        used_ += bytes->size();
        digest_of(*bytes, record);
      } else {
        record.profile_read = false;
      }
    }
    // A profile written directly in the intent has no reference to be found by, so its result
    // isn't kept.
    if (reference)
      seen_[*reference] = {record.profile_digest, record.profile_read};
  }

private:
  static void digest_of(std::span<const std::uint8_t> bytes, OutputIntentRecord &record) {
    const auto digest =
        folvex_platform::crypto::digest(folvex_platform::crypto::HashKind::Sha256, {bytes});
    // The size is checked before the copy because the record's digest is a fixed array that a
    // longer result would overrun.
    if (!digest || digest->size() != record.profile_digest.size()) {
      record.profile_read = false;
      return;
    }
    std::copy(digest->begin(), digest->end(), record.profile_digest.begin());
  }
  const Document &document_;
  // The digest and the read flag for each profile reference already handled.
  std::unordered_map<ObjRef, std::pair<std::array<std::uint8_t, 32>, bool>> seen_;
  std::uint64_t used_ = 0;
};

// The Info dictionary has precedence. An entry that is missing or blank there falls through to the
// XMP property, if there is any XMP.
std::optional<std::string> from_info_or_xmp(const Document &document, std::string_view key,
                                            const std::optional<std::string> &xmp,
                                            std::string_view property) {
  if (auto value = info(document, key)) {
    std::string trimmed = trim(*value);
    if (!trimmed.empty())
      return trimmed;
  }
  return xmp ? xmp_value(*xmp, property) : std::nullopt;
}

} // namespace

// Collects what the document states and never fails: whatever is missing or unusable just stays
// unset. The XMP text has to be read before the Info part, since the trapped word, the version and
// the conformance all fall back on it.
PrintStandard PrintStandard::of(const Document &document) {
  PrintStandard standard;
  SharedObject holder;
  std::optional<std::string> xmp;
  if (const Dict *catalog = catalog_dict(document, holder)) {
    if (const Object *intents = catalog->get("OutputIntents")) {
      // Kept as it stands in the catalog, possibly as a reference into this document. That is why
      // carry needs the source document to copy it.
      standard.output_intents = *intents;
      const SharedObject resolved = document.resolve(*intents);
      if (resolved && resolved->as_array()) {
        ProfileReader profiles(document);
        for (const Object &element : *resolved->as_array()) {
          OutputIntentRecord record;
          const SharedObject intent = document.resolve(element);
          const Dict *dict = intent ? intent->as_dict() : nullptr;
          if (dict) {
            if (const auto subtype = dict->name("S"))
              record.subtype = std::string(*subtype);
            const Object *condition = dict->get("OutputConditionIdentifier");
            const SharedObject condition_value = condition ? document.resolve(*condition) : nullptr;
            if (condition_value && condition_value->as_string())
              record.condition = condition_value->as_string()->bytes;
            profiles.read(dict->get("DestOutputProfile"), record);
          } else {
            // An element that isn't a dictionary still gets a record, so that the lists keep their
            // length and order when compared.
            profiles.read(nullptr, record);
          }
          standard.records.push_back(std::move(record));
        }
      }
    }
    if (const Object *metadata = catalog->get("Metadata")) {
      const SharedObject stream = document.resolve(*metadata);
      if (stream && stream->as_stream()) {
        // Metadata that is too large or can't be decoded counts as absent: there is no XMP to fall
        // back on, and carry writes no packet.
        if (const auto bytes = stream->as_stream()->decoded_within(max_metadata_bytes)) {
          xmp = folvex_cos::utf8::lossy(
              std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
          standard.metadata = true;
        }
      }
    }
  }
  if (const Object *info_entry = document.trailer.get("Info")) {
    const SharedObject info_object = document.resolve(*info_entry);
    const Dict *info_dict = info_object ? info_object->dict_or_stream_dict() : nullptr;
    const Object *trapped = info_dict ? info_dict->get("Trapped") : nullptr;
    const SharedObject value = trapped ? document.resolve(*trapped) : nullptr;
    std::optional<std::string> word;
    // Both a name and a string are accepted here, though carry always writes a name.
    if (value && value->as_name())
      word = std::string(*value->as_name());
    else if (value && value->as_string())
      word = value->as_string()->bytes;
    if (word && trapped_word(*word))
      standard.trapped = word;
  }
  // Reached also when Info has a Trapped entry with some other word, so a valid word in the XMP
  // still counts then.
  if (!standard.trapped && xmp) {
    const auto word = xmp_value(*xmp, "pdf:Trapped");
    if (word && trapped_word(*word))
      standard.trapped = word;
  }
  standard.version =
      from_info_or_xmp(document, "GTS_PDFXVersion", xmp, "pdfxid:GTS_PDFXVersion");
  standard.conformance =
      from_info_or_xmp(document, "GTS_PDFXConformance", xmp, "pdfxid:GTS_PDFXConformance");
  return standard;
}

// Compares the intents in order, then version, conformance and trapped word. Whether there is XMP
// metadata plays no part, and two documents without any of these entries are the same.
bool PrintStandard::same_as(const PrintStandard &other) const {
  // A profile that could not be read within the budget is known to no one: never the same.
  const auto all_read = [](const std::vector<OutputIntentRecord> &list) {
    return std::all_of(list.begin(), list.end(), [](const auto &r) { return r.profile_read; });
  };
  return all_read(records) && all_read(other.records) && records == other.records &&
         version == other.version && conformance == other.conformance && trapped == other.trapped;
}

// Makes text fit for XML content and quoted attributes in two passes. The first drops control
// characters other than tab, line feed and carriage return, along with two noncharacters; the
// second escapes the markup characters.
std::string esc(std::string_view text) {
  std::string kept;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto decoded = folvex_cos::utf8::decode_at(text, pos);
    const char32_t c = decoded.c;
    const bool allowed = !((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) ||
                           (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF);
    if (allowed)
      kept.append(text.substr(pos, decoded.length));
    // Steps over the whole decoded sequence, so a character of several bytes is kept or dropped as
    // one.
    pos += decoded.length;
  }
  std::string out;
  // Going byte by byte is enough here, since the bytes of a longer UTF-8 character are all 0x80 or
  // above and match none of the cases.
  for (const char c : kept) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
    }
  }
  return out;
}

// Undoes the five named XML entities; numeric character references stay as written.
std::string unescape(std::string_view text) {
  std::string out(text);
  const auto replace_all = [&](std::string_view from, std::string_view to) {
    std::string next;
    std::size_t at = 0;
    // The search goes on behind each match in the old text, so a replacement is never itself
    // searched in the same pass.
    for (std::size_t found; (found = out.find(from, at)) != std::string::npos;
         at = found + from.size())
      next.append(out, at, found - at).append(to);
    next.append(out, at);
    out = std::move(next);
  };
  replace_all("&lt;", "<");
  replace_all("&gt;", ">");
  replace_all("&quot;", "\"");
  replace_all("&apos;", "'");
  // The ampersand has to come last. Done earlier, an escaped ampersand followed by "lt;" would
  // first turn into an entity and then into a less-than sign, although the text meant the entity's
  // letters.
  replace_all("&amp;", "&");
  return out;
}

// Searches the text without parsing the XML, first for an attribute in double quotes, then in
// single quotes, then for an element. The property must appear with exactly the given prefix, and
// an attribute without spaces around its equals sign. The first match decides.
std::optional<std::string> xmp_value(std::string_view xmp, std::string_view property) {
  std::optional<std::string> raw;
  for (const char quote : {'"', '\''}) {
    const std::string start = fmt::format("{}={}", property, quote);
    const auto found = xmp.find(start);
    if (found == std::string_view::npos)
      continue;
    const auto from = found + start.size();
    const auto end = xmp.find(quote, from);
    // An attribute that is opened but never closed ends the search; the element form isn't tried.
    if (end == std::string_view::npos)
      return std::nullopt;
    raw = std::string(xmp.substr(from, end - from));
    break;
  }
  if (!raw) {
    const std::string open = fmt::format("<{}>", property);
    const std::string close = fmt::format("</{}>", property);
    const auto start = xmp.find(open);
    if (start == std::string_view::npos)
      return std::nullopt;
    const auto from = start + open.size();
    const auto end = xmp.find(close, from);
    if (end == std::string_view::npos)
      return std::nullopt;
    // Line breaks and indentation around an element's text are layout and are cut off, whereas an
    // attribute's value is taken as it stands.
    raw = trim(xmp.substr(from, end - from));
  }
  std::string value = unescape(*raw);
  // An empty property is reported like a missing one.
  if (value.empty())
    return std::nullopt;
  return value;
}

// Writes a new XMP packet from a few values rather than editing the target's old one, whose other
// properties aren't taken over. The prefixes are the ones PrintStandard::of searches for, so the
// values can be read back.
std::string packet(const Document &target, const PrintStandard &standard,
                   std::string_view version) {
  std::string out =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\"\n"
      "  xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "  xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
      "  xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">\n";
  // The title is the target's own, not that of the document the standard came from. Trimming only
  // decides whether there is a title; the text goes in untrimmed.
  const auto title = info(target, "Title");
  if (title && !trim(*title).empty())
    out += fmt::format(
        "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">{}</rdf:li></rdf:Alt></dc:title>\n",
        esc(*title));
  // Needs no escaping as long as the word comes from PrintStandard::of, which accepts just three
  // plain words.
  if (standard.trapped)
    out += fmt::format("   <pdf:Trapped>{}</pdf:Trapped>\n", *standard.trapped);
  out += fmt::format("   <pdfxid:GTS_PDFXVersion>{}</pdfxid:GTS_PDFXVersion>\n", esc(version));
  if (standard.conformance)
    out += fmt::format("   <pdfxid:GTS_PDFXConformance>{}</pdfxid:GTS_PDFXConformance>\n",
                       esc(*standard.conformance));
  out += "  </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return out;
}

// Writes the output intents first, then the Info entries, then the metadata. A failure returns at
// once and leaves the earlier steps in the target. The source may be null if there are no output
// intents to copy.
std::expected<void, OrganizeError> carry(Document &target, const Document *source,
                                         const PrintStandard &standard,
                                         import::RefMap references) {
  const Object *root = target.trailer.get("Root");
  const auto catalog = root ? root->as_ref() : std::nullopt;
  if (!catalog)
    return std::unexpected(OrganizeError::no_page_tree());
  if (standard.output_intents) {
    if (!source)
      return std::unexpected(
          OrganizeError::message_text("the output intents' source document was not kept"));
    import::Copier copier(*source);
    copier.object_map = std::move(references);
    // The intents can refer to profiles and other objects of the source, so the value is copied
    // through the importer instead of being set directly.
    const Object copied = copier.copy_value(target, *standard.output_intents, std::nullopt);
    auto updated =
        target.update_dict(*catalog, [&](Dict &dict) { dict.set("OutputIntents", copied); });
    if (!updated)
      return std::unexpected(OrganizeError::from_cos(updated.error()));
  }
  // Without a version the document claims no PDF/X standard, so conformance, trapped word and
  // metadata are left out too, and only the intents are carried.
  if (!standard.version)
    return {};
  if (auto set = set_info_entry(target, "GTS_PDFXVersion", Object(PdfString::text(*standard.version))); !set)
    return set;
  if (standard.conformance) {
    if (auto set = set_info_entry(target, "GTS_PDFXConformance",
                                  Object(PdfString::text(*standard.conformance)));
        !set)
      return set;
  }
  if (standard.trapped) {
    if (auto set = set_info_entry(target, "Trapped", Object::name(*standard.trapped)); !set)
      return set;
  }
  // Only a standard that was read along with usable XMP gets a packet; otherwise the target's
  // Metadata entry stays as it was.
  if (standard.metadata) {
    Dict dict;
    dict.set("Type", Object::name("Metadata"));
    dict.set("Subtype", Object::name("XML"));
    const std::string text = packet(target, standard, *standard.version);
    // The packet is stored as plain bytes, with no filter named in its dictionary.
    const ObjRef stream = target.add(Object(folvex_cos::object::Stream::from_raw(
        std::move(dict), folvex_cos::bytes::Buffer(text.begin(), text.end()))));
    auto updated = target.update_dict(
        *catalog, [&](Dict &d) { d.set("Metadata", Object(ObjRef{stream.num, 0})); });
    if (!updated)
      return std::unexpected(OrganizeError::from_cos(updated.error()));
  }
  return {};
}

} // namespace folvex_organize::pdfx
