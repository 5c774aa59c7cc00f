// Opening a file: the header, startxref, the chain of cross-reference sections (loops, hybrid
// files, offsets counted from the header), the catalog check and the repair notes.
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "document_cache.h"
#include "section_entries.h"
#include "folvex/cos/parser.h"
#include "folvex/cos/serialize.h"
#include "folvex/cos/utf8.h"
#include "folvex/cos/writer.h"

namespace folvex_cos::document {

using object::Object;

namespace {

constexpr std::size_t header_window = 1024;     // "%PDF-" must start this early
constexpr std::size_t obj_window = 4096;        // a headerless file must show " obj" this early
constexpr std::size_t startxref_window = 4096;  // "startxref" must stand this close to the end
constexpr std::size_t version_bytes = 3;

constexpr std::string_view trailer_keys_dropped[] = {"Prev",  "XRefStm", "Type",        "W",
                                                     "Index", "Filter",  "DecodeParms", "Length"};

bool matches(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
  return at <= bytes.size() && bytes.size() - at >= text.size() &&
         std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// A non-negative integer, or a finite real with no fraction.
std::optional<std::uint64_t> offset_value(const Object* value) {
  if (!value) return std::nullopt;
  auto number = value->as_int();
  if (!number || *number < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*number);
}

// The version after "%PDF-": up to three bytes as text, white space trimmed.
std::string version_text(std::span<const std::uint8_t> bytes) {
  const std::string text =
      utf8::lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return std::string(utf8::trim_white_space(text));
}

// The value after the last "startxref" near the end of the file.
std::expected<std::uint64_t, CosError> find_startxref(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view keyword = "startxref";
  const std::size_t low = bytes.size() > startxref_window ? bytes.size() - startxref_window : 0;
  if (bytes.size() >= keyword.size()) {
    for (std::size_t p = bytes.size() - keyword.size() + 1; p-- > low;) {
      if (!matches(bytes, p, keyword)) continue;
      parser::Lexer lex(bytes, p + keyword.size());
      auto value = lex.object_depth(0);
      if (value && value->kind() == Object::Kind::Integer &&
          std::get<std::int64_t>(value->value()) >= 0) {
        return static_cast<std::uint64_t>(std::get<std::int64_t>(value->value()));
      }
      return std::unexpected(CosError::syntax("bad startxref value", p));
    }
  }
  return std::unexpected(CosError::syntax("no startxref", bytes.size()));
}

// Follows the sections from start; fills the index, the trailer and the sections (newest
// first). An error means the chain failed and the index has to be rebuilt; looped is set when
// the chain stopped at an offset it had already read, so that older sections may be missing;
// broken when an older section could not be read, so that they are.
std::expected<void, CosError> read_chain(Document& doc, std::uint64_t start, SortedEntries& index,
                                         std::vector<XrefSection>& sections, bool& looped,
                                         bool& broken) {
  const std::span<const std::uint8_t> file(*doc.bytes);
  std::unordered_set<std::uint64_t> seen;
  std::optional<std::uint64_t> next = start;
  bool first = true;
  while (next) {
    const std::uint64_t offset = *next;
    next.reset();
    if (seen.contains(offset) || seen.size() >= max_sections) {
      doc.note_repair(fmt::format("cross-reference chain loops at offset {}; stopped", offset));
      looped = true;
      break;
    }
    seen.insert(offset);

    SectionEntries entries;
    auto read = read_section_entries(file, doc.stream_limit, offset, entries);
    if (!read) {
      if (doc.header_offset == 0) {
        if (first) return std::unexpected(read.error());
        doc.note_repair(fmt::format("older cross-reference section at {} is unreadable: {}", offset,
                                    read.error().message()));
        broken = true;
        break;
      }
      doc.note_repair(fmt::format("xref at {} unreadable ({}); retrying relative to the header",
                                  offset, read.error().message()));
      entries.clear();
      read = read_section_entries(file, doc.stream_limit,
                                  saturating_add(offset, doc.header_offset), entries);
      if (!read) return std::unexpected(read.error());
    }
    sections.push_back({offset, read->is_stream});
    SortedEntries section = entries.take_sorted();

    if (auto stream_offset = offset_value(read->trailer.get("XRefStm"))) {
      SectionEntries stream_entries;
      auto hybrid = read_section_entries(file, doc.stream_limit, *stream_offset, stream_entries);
      if (!hybrid && doc.header_offset != 0) {
        // Offsets that count from the header hold for the stream as much as for the table.
        stream_entries.clear();
        hybrid = read_section_entries(file, doc.stream_limit,
                                      saturating_add(*stream_offset, doc.header_offset),
                                      stream_entries);
      }
      if (!hybrid) {
        doc.note_repair(fmt::format("hybrid /XRefStm at {} unreadable: {}", *stream_offset,
                                    hybrid.error().message()));
      } else {
        section = with_hybrid(std::move(section), stream_entries.take_sorted());
      }
    }

    // Numbers already present, from newer sections, stay as they are.
    index = with_older(std::move(index), std::move(section));
    if (first) doc.trailer = read->trailer;
    first = false;
    next = offset_value(read->trailer.get("Prev"));
  }
  return {};
}

// The root of the page tree and the kids it lists load as dictionaries.
bool page_tree_resolves(const Document& doc, const object::Dict& catalog) {
  const Object* pages = catalog.get("Pages");
  if (!pages) return false;
  const SharedObject tree = doc.resolve(*pages);
  const object::Dict* root = tree ? tree->dict_or_stream_dict() : nullptr;
  if (!root) return false;
  const Object* kids = root->get("Kids");
  if (!kids) return true;
  const SharedObject list = doc.resolve(*kids);
  const object::Array* array = list ? list->as_array() : nullptr;
  if (!array) return true;
  return std::ranges::all_of(*array, [&](const Object& kid) {
    if (!kid.as_ref()) return true;
    const SharedObject node = doc.resolve(kid);
    return node && node->dict_or_stream_dict() != nullptr;
  });
}

// The trailer's /Root loads as a catalog. After a loop or an unreadable older section the
// sections that were read may not reach the revisions holding the page tree, so then the tree
// must also resolve.
bool catalog_found(const Document& doc, bool need_page_tree) {
  const auto root = doc.trailer.reference("Root");
  if (!root) return false;
  auto loaded = doc.try_get(root->num);
  if (!loaded) return false;
  const object::Dict* dict = (*loaded)->as_dict();
  if (!dict || dict->empty()) return false;
  // A form data file's root holds its /FDF body and no page tree.
  if (dict->name("Type") != std::optional<std::string_view>("Catalog") && !dict->contains("Pages") &&
      !dict->contains("FDF"))
    return false;
  if (!need_page_tree) return true;
  return page_tree_resolves(doc, *dict);
}

// A catalog that a rebuild accepted but is not the usual shape says so: a form laid out only by
// its XFA data, for one, has no /Type and no pages. When its page tree leads to no page, the page
// objects the file holds are the last resort; an empty tree of a file without any stays so.
void note_catalog_shape(Document& doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root) return;
  const SharedObject catalog = doc.get(root->num);
  const object::Dict* dict = catalog->as_dict();
  if (!dict) return;
  if (dict->name("Type") != std::optional<std::string_view>("Catalog")) {
    doc.note_repair("the document catalog lacks /Type /Catalog");
  }
  const PageTreeState tree = page_tree_state(doc, *dict);
  if (tree == PageTreeState::LeadsToPages) return;
  // The last resort: the page objects the file holds.
  if (const std::size_t taken = take_pages_from_headers(doc); taken > 0) {
    doc.note_repair(fmt::format(
        "the document catalog has no usable page tree; the {} page object{} found in the file "
        "{} taken as its pages, in file order",
        taken, taken == 1 ? "" : "s", taken == 1 ? "was" : "were"));
    return;
  }
  if (tree == PageTreeState::Unusable)
    doc.note_repair("the document catalog has no usable page tree; the document has no pages");
}

// A catalog written directly in the trailer (other readers accept it) becomes an object of its
// own, so that it has the identity everything else refers to; a save then writes it as one.
// next_number must already be set. The object's number, none when the catalog is not direct.
std::optional<std::uint32_t> lift_direct_root(Document& doc) {
  const Object* root = doc.trailer.get("Root");
  const object::Dict* dict = root ? root->as_dict() : nullptr;
  if (!dict || dict->empty()) return std::nullopt;
  const object::ObjRef lifted = doc.add(Object(*dict));
  doc.trailer.set("Root", Object(lifted));
  return lifted.num;
}

void note_lifted_root(Document& doc, std::optional<std::uint32_t> lifted) {
  if (!lifted) return;
  doc.note_repair(fmt::format(
      "the document catalog is written in the trailer; it is kept as object {}", *lifted));
}

std::expected<void, CosError> authenticate_trailer(Document& doc,
                                                   const std::optional<std::string>& password) {
  const Object* encrypt = doc.trailer.get("Encrypt");
  if (!encrypt) return {};
  const Object entry = *encrypt;
  return doc.authenticate(entry, password);
}

void finish(Document& doc) {
  constexpr std::uint64_t max32 = std::numeric_limits<std::uint32_t>::max();
  const std::int64_t size = std::max<std::int64_t>(doc.trailer.int_value("Size").value_or(0), 0);
  const std::uint64_t size32 = static_cast<std::uint64_t>(size) & max32;
  const std::uint64_t top =
      std::max<std::uint64_t>(doc.xref->highest(), size32 > 0 ? size32 - 1 : 0);
  if (top < max32) {
    doc.next_number = static_cast<std::uint32_t>(top + 1);
  } else {
    // The highest number is in use: new objects take numbers the file leaves unused.
    doc.next_number = unused_number_after(doc, static_cast<std::uint32_t>(max32));
  }
}

}  // namespace

std::expected<Document, CosError> Document::open_with_stream_limit(
    bytes::SharedBuffer bytes, std::optional<std::string> password, std::uint64_t limit) {
  Document doc;
  if (bytes) doc.bytes = std::move(bytes);
  doc.stream_limit = std::min(limit, max_stream_limit);
  doc.version.clear();
  const std::span<const std::uint8_t> file(*doc.bytes);

  // Header.
  bool header = false;
  const std::size_t window = std::min(file.size(), header_window);
  for (std::size_t p = 0; p + 5 <= window; ++p) {
    if (!matches(file, p, "%PDF-")) continue;
    doc.header_offset = p;
    const std::size_t from = p + 5;
    doc.version = version_text(file.subspan(from, std::min(version_bytes, file.size() - from)));
    header = true;
    break;
  }
  if (!header) {
    const auto early = file.first(std::min(file.size(), obj_window));
    if (std::search(early.begin(), early.end(), std::begin(" obj"), std::begin(" obj") + 4) ==
        early.end()) {
      return std::unexpected(CosError::not_pdf());
    }
    doc.header_offset = 0;
    doc.version = "1.4";
    doc.note_repair("the %PDF- header is missing; reading the file as PDF 1.4");
  }

  // The chain of sections.
  SortedEntries index;
  std::vector<XrefSection> sections;
  std::expected<void, CosError> chain;
  bool looped = false;
  bool broken = false;
  if (auto start = find_startxref(file)) {
    chain = read_chain(doc, *start, index, sections, looped, broken);
  } else {
    chain = std::unexpected(start.error());
  }

  if (chain) {
    std::reverse(sections.begin(), sections.end());
    for (std::string_view key : trailer_keys_dropped) doc.trailer.remove(key);
    doc.sections = std::make_shared<const std::vector<XrefSection>>(std::move(sections));
    doc.xref = std::make_shared<const XrefIndex>(XrefIndex::from_sorted(std::move(index)));

    if (broken && !doc.xref->empty()) {
      // The objects of the sections that could not be read are still in the file.
      auto filled = fill_from_headers(doc);
      if (!filled) return std::unexpected(filled.error());
      if (*filled > 0) {
        doc.note_repair(fmt::format(
            "filled {} object numbers that the readable cross-reference sections lack from "
            "object headers",
            *filled));
      }
    }
    if (auto authenticated = authenticate_trailer(doc, password); !authenticated) {
      return std::unexpected(authenticated.error());
    }
    finish(doc);
    const auto lifted = lift_direct_root(doc);
    if (catalog_found(doc, looped || broken)) {
      note_lifted_root(doc, lifted);
      return doc;
    }
    if (lifted) doc.edits.erase(*lifted);
    if (!doc.xref->empty()) {
      doc.note_repair(
          "cross-reference data does not lead to a valid catalog; rebuilding from object headers");
    }
  } else {
    doc.note_repair(
        fmt::format("cross-reference data unreadable ({}); rebuilding from object headers",
                    chain.error().message()));
  }

  if (auto rebuilt = rebuild_from_headers(doc); !rebuilt) return std::unexpected(rebuilt.error());
  if (auto authenticated = authenticate_trailer(doc, password); !authenticated) {
    return std::unexpected(authenticated.error());
  }
  finish(doc);
  note_lifted_root(doc, lift_direct_root(doc));
  note_catalog_shape(doc);
  return doc;
}

std::vector<std::uint64_t> Document::revision_ends() const {
  const std::span<const std::uint8_t> file(*bytes);
  constexpr std::string_view eof = "%%EOF";
  std::vector<std::uint64_t> ends;
  for (const XrefSection& section : *sections) {
    const std::uint64_t start =
        std::min<std::uint64_t>(saturating_add(header_offset, section.offset), file.size());
    if (file.size() - start < eof.size()) continue;
    auto it = std::search(file.begin() + static_cast<std::ptrdiff_t>(start), file.end(),
                          eof.begin(), eof.end());
    if (it == file.end()) continue;
    std::size_t end = static_cast<std::size_t>(it - file.begin()) + eof.size();
    for (int i = 0; i < 2 && end < file.size() && (file[end] == '\r' || file[end] == '\n'); ++i) {
      ++end;
    }
    if (!ends.empty() && end <= ends.back()) continue;
    ends.push_back(end);
  }
  return ends;
}

}  // namespace folvex_cos::document

namespace folvex_cos::writer {

using document::Document;
using document::Slot;
using document::XrefEntry;

namespace {

CosError not_our_update(std::string_view why) {
  return CosError::syntax(fmt::format("the saved file is not this document's update ({})", why), 0);
}

// The newest section holds a row for every local edit, as the edit says, each past the old file,
// and besides at most the free head of an empty table, a stream's own row and the document
// information the save dates. The numbers whose objects the update holds, none when it does not.
std::optional<std::vector<std::uint32_t>> rows_of_edits(const Document& before,
                                                        const document::SortedEntries& rows,
                                                        bool is_stream, std::uint64_t old_size,
                                                        std::optional<std::uint32_t> info) {
  std::vector<std::uint32_t> written;
  std::size_t matched = 0;
  bool own_seen = false;
  for (const auto& [num, entry] : rows) {
    const bool in_file = entry.kind == XrefEntry::Kind::InFile && entry.offset >= old_size;
    const auto edit = before.edits.find(num);
    if (edit == before.edits.end()) {
      if (num == 0 && entry.kind == XrefEntry::Kind::Free) continue;
      if (in_file && num == info) {
        written.push_back(num);
        continue;
      }
      if (!is_stream || !in_file || own_seen) return std::nullopt;
      own_seen = true;
      continue;
    }
    const Slot& slot = edit->second;
    if (slot.kind == Slot::Kind::Free) {
      if (entry.kind != XrefEntry::Kind::Free) return std::nullopt;
    } else {
      if (!in_file || entry.gen != slot.gen) return std::nullopt;
      written.push_back(num);
    }
    ++matched;
  }
  if (matched != before.edits.size()) return std::nullopt;
  return written;
}

// Strings as literals: an encrypted file writes them in hex.
void literal_strings(object::Object& object) {
  if (auto* text = std::get_if<object::PdfString>(&object.value())) text->hex = false;
  if (auto* array = object.as_array_mut())
    for (auto& item : *array) literal_strings(item);
  object::Dict* dict = object.as_dict_mut();
  if (auto* stream = object.as_stream_mut()) dict = &stream->dict;
  if (dict)
    for (auto& entry : dict->entries()) literal_strings(entry.value);
}

// The object as written: the same text the writer gives it, the date of a save and the form of
// its strings aside.
bytes::Buffer written_form(const object::Object& object, bool is_info) {
  object::Object copy = object;
  if (auto* dict = copy.as_dict_mut(); dict && is_info) dict->remove("ModDate");
  literal_strings(copy);
  bytes::Buffer out;
  serialize(copy, out);
  return out;
}

bool touches_encryption(const Document& before) {
  return std::ranges::any_of(before.edits, [&](const auto& edit) {
    const std::uint32_t num = edit.first;
    return before.encrypt_object == num ||
           (before.plain_objects &&
            std::binary_search(before.plain_objects->begin(), before.plain_objects->end(), num));
  });
}

}  // namespace

std::expected<Document, CosError> after_appended_update(const Document& before,
                                                        bytes::SharedBuffer saved, Prefix prefix) {
  if (!saved) return std::unexpected(not_our_update("no bytes"));
  if (before.stream_limit < document::max_stream_limit || before.sections->empty() ||
      before.security_changed || before.full_rewrite || before.edits.empty())
    return std::unexpected(not_our_update("the document is not saved as an update"));
  if (touches_encryption(before)) return std::unexpected(not_our_update("the encryption changed"));
  const bytes::Buffer& old = *before.bytes;
  const std::span<const std::uint8_t> file(*saved);
  if (file.size() <= old.size() ||
      (prefix == Prefix::Compare && std::memcmp(file.data(), old.data(), old.size()) != 0))
    return std::unexpected(not_our_update("it does not begin with the file"));

  auto start = document::find_startxref(file);
  if (!start) return std::unexpected(start.error());
  if (*start < old.size()) return std::unexpected(not_our_update("no new section"));
  document::SectionEntries entries;
  auto read = document::read_section_entries(file, before.stream_limit, *start, entries);
  if (!read) return std::unexpected(read.error());
  const auto prev = document::offset_value(read->trailer.get("Prev"));
  if (!prev || *prev != before.sections->back().offset || read->trailer.contains("XRefStm"))
    return std::unexpected(not_our_update("the section does not follow the file's last"));
  document::SortedEntries rows = entries.take_sorted();
  const auto info = read->trailer.reference("Info");
  const auto written = rows_of_edits(before, rows, read->is_stream, old.size(),
                                     info ? std::optional<std::uint32_t>(info->num) : std::nullopt);
  if (!written) return std::unexpected(not_our_update("the section does not list the changes"));
  if (read->trailer.contains("Encrypt") != static_cast<bool>(before.security))
    return std::unexpected(not_our_update("the encryption differs"));

  Document doc;
  doc.bytes = std::move(saved);
  doc.header_offset = before.header_offset;
  doc.version = before.version;
  doc.stream_limit = before.stream_limit;
  doc.notes = before.notes;
  doc.trailer = std::move(read->trailer);
  for (std::string_view key : document::trailer_keys_dropped) doc.trailer.remove(key);
  auto sections = *before.sections;
  sections.push_back({*start, read->is_stream});
  doc.sections = std::make_shared<const std::vector<document::XrefSection>>(std::move(sections));
  doc.xref = std::make_shared<const document::XrefIndex>(document::XrefIndex::from_sorted(
      document::with_older(rows, std::span(before.xref->begin(), before.xref->end()))));
  // The file is read with the handler it was opened with, as before.
  doc.security = before.security;
  doc.encrypt_object = before.encrypt_object;
  doc.plain_objects = before.plain_objects;
  document::finish(doc);
  if (!document::catalog_found(doc, false)) return std::unexpected(not_our_update("no catalog"));
  // What the update holds reads back as the document's own objects.
  const auto info_before = before.trailer.reference("Info");
  for (const std::uint32_t num : *written) {
    const bool is_info = info && info->num == num;
    // Saving a file without document information gives it one that holds only the date.
    auto mine = is_info && (!info_before || info_before->num != num)
                    ? std::expected<document::SharedObject, CosError>(
                          std::make_shared<const object::Object>(object::Dict()))
                    : before.try_get(num);
    auto theirs = doc.try_get(num);
    if (!mine || !theirs || written_form(**mine, is_info) != written_form(**theirs, is_info))
      return std::unexpected(not_our_update(fmt::format("object {} differs", num)));
  }
  return doc;
}

}  // namespace folvex_cos::writer
