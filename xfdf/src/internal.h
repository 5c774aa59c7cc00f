#pragma once
// What the readers and writers of the library share: the comment subtypes that travel, the
// import stages behind import, and small object helpers.
#include <array>
#include <expected>
#include <map>
#include <set>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/forms/field.h"
#include "folvex/platform/xml.h"
#include "folvex/xfdf/xfdf.h"

namespace folvex_xfdf {

// The object types every source of the library works with.
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

} // namespace folvex_xfdf

namespace folvex_xfdf::detail {

// The subtypes of comments that data files carry, with their XFDF element names.
struct Subtype {
  std::string_view pdf;
  std::string_view element;
};
inline constexpr std::array<Subtype, 17> subtypes{{
    {"Text", "text"},
    {"FreeText", "freetext"},
    {"Line", "line"},
    {"Square", "square"},
    {"Circle", "circle"},
    {"Polygon", "polygon"},
    {"PolyLine", "polyline"},
    {"Highlight", "highlight"},
    {"Underline", "underline"},
    {"Squiggly", "squiggly"},
    {"StrikeOut", "strikeout"},
    {"Stamp", "stamp"},
    {"Caret", "caret"},
    {"Ink", "ink"},
    {"FileAttachment", "fileattachment"},
    {"Sound", "sound"},
    {"Redact", "redact"},
}};
bool is_exchanged_subtype(std::string_view pdf);

// The dictionary of a dictionary or a stream object.
inline const folvex_cos::object::Dict *dict_of(const folvex_cos::object::Object &o) {
  return o.dict_or_stream_dict();
}

// The pieces of the text between separators; empty pieces count.
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator);
// The text with its ASCII capital letters made small.
std::string ascii_lower(std::string_view text);
// The text of an entry: a string's text decoding or a name as text; none for other values.
std::optional<std::string> text_entry(const folvex_cos::document::Document &doc,
                                      const folvex_cos::object::Dict &dict, std::string_view key);
// The page's /Annots array, resolved; null when it has none.
const folvex_cos::object::Array *page_annots(const folvex_cos::document::Document &doc,
                                             const folvex_cos::object::Dict &page,
                                             folvex_cos::document::SharedObject &holder);

// Bytes as text, invalid UTF-8 sequences replaced by U+FFFD.
std::string lossy_text(std::span<const std::uint8_t> bytes);
// The text after any leading U+FEFF characters.
std::string_view skip_bom(std::string_view text);
// The text after leading Unicode white space.
std::string_view skip_space(std::string_view text);

// The values of a field as the data files write them: "Off" for a check box or radio group
// without a value; none for push buttons and signatures.
std::optional<std::vector<std::string>> exported_values(const folvex_forms::Field &field);

// Places the comments of one import: each page's list is read once, replacements are found by
// name, and the lists are stored back by flush, so that placing many comments on one page does
// not read and rewrite its /Annots for every one. place() is this for a single comment.
class Placer {
public:
  explicit Placer(folvex_cos::document::Document &doc);
  std::expected<ObjRef, folvex_cos::CosError> place(ObjRef page, Dict annotation);
  // Lists a new pop-up of a placed comment on its page.
  std::expected<void, folvex_cos::CosError> add_popup(ObjRef page, ObjRef parent, ObjRef popup);
  // Stores every page's list as a direct /Annots array.
  std::expected<void, folvex_cos::CosError> flush();

private:
  struct PageList {
    ObjRef ref;
    Array elements;
    std::map<std::string, std::vector<ObjRef>> named; // string /NM → listed comments
    std::map<ObjRef, std::vector<ObjRef>> popups;     // parent → listed pop-ups
    std::set<ObjRef> removed;                         // replaced comments and their pop-ups
  };
  PageList *list_of(ObjRef page);
  folvex_cos::document::Document &doc_;
  std::map<std::uint32_t, PageList> pages_;
};

// The file a comment carries (its /FS), as XFDF writes it: the "file" attribute with the file's
// name and a <data> child with its bytes in hex. Nothing when the comment has no /FS.
void write_attached_file(const folvex_cos::document::Document &doc, const Dict &annotation,
                         std::string &attributes, std::string &children);
// Embeds the file of an XFDF comment element's <data> child (with its "file" name) and sets the
// annotation's /FS to it. Data that is not hex, does not match its stated length, is filtered
// other than by FlateDecode or exceeds max_attached_file_bytes is left out.
void read_attached_file(folvex_cos::document::Document &doc,
                        const folvex_platform::xml::Node &element, Dict &annotation);

// The FDF and XFDF stages of import.
std::expected<Report, DataError> import_fdf(folvex_cos::document::Document &doc,
                                            std::span<const std::uint8_t> bytes);
std::expected<void, DataError> import_annots(folvex_cos::document::Document &doc,
                                             const folvex_platform::xml::Node &annots,
                                             Report &report);
// Opens FDF or PDF bytes without a password; the reader's message as Unreadable.
std::expected<folvex_cos::document::Document, DataError>
open_data_file(std::span<const std::uint8_t> bytes);

} // namespace folvex_xfdf::detail
