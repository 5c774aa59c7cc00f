#pragma once
// Form data exchange: the data file formats, the import of any of them into a document with a
// report of what it did, the writers of each format, and the merge of many filled forms into one
// comma-separated table. Free functions over a document and byte or text buffers; no state, no
// files, no threads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_platform::xml {
struct Node;
}

namespace folvex_xfdf {

constexpr std::uint64_t max_stream_bytes = 1073741824; // decoded streams of data files, 1 GiB
constexpr std::size_t max_fdf_depth = 32;   // /Kids levels of an FDF field tree read below the top
constexpr std::size_t max_xfdf_depth = 32;  // nested <field> levels read, as for FDF
constexpr std::size_t max_deep_depth = 16;  // reference levels followed when copying a comment
constexpr std::size_t max_copied_values = 1000000; // values copied out of a comment file per
                                                   // import: shared references multiply
// Bytes of one file a comment carries in XFDF, both ways: a larger file travels without its
// data, and a larger <data> element is not embedded.
constexpr std::uint64_t max_attached_file_bytes = 268435456; // 256 MiB

// The kinds of form-data file.
struct Format {
  enum class Kind : std::uint8_t { Xfdf, Fdf, Xml, Csv, Text };
  Kind kind = Kind::Xfdf;

  // "xfdf", "fdf", "xml", "csv", and "txt", "tab" or "tsv" for tab-separated text, in any
  // letter case of ASCII letters; none for anything else.
  static std::optional<Format> from_extension(std::string_view extension);
  bool operator==(const Format &) const = default;
};

struct DataError {
  enum class Kind : std::uint8_t {
    Cos,         // the object layer's own text
    NotFormData, // "this file isn't XFDF, FDF, XML or text form data"
    Unreadable,  // "the file can't be read: {text}"
    NoMatch,     // "nothing in the file matches this document"
    Refused,     // "the form refused every value in the file: {text}" (quoted names)
  };
  Kind kind = Kind::NotFormData;
  std::string text;
  folvex_cos::CosError cos;

  static DataError of_cos(folvex_cos::CosError e) { return {Kind::Cos, {}, std::move(e)}; }
  static DataError not_form_data() { return {Kind::NotFormData, {}, {}}; }
  static DataError unreadable(std::string why) { return {Kind::Unreadable, std::move(why), {}}; }
  static DataError no_match() { return {Kind::NoMatch, {}, {}}; }
  std::string message() const;
  bool operator==(const DataError &) const = default;
};

// What one import did.
struct Report {
  std::vector<std::string> refused; // full names whose value the form refused, in the order met
  std::size_t annotations = 0;      // annotations placed on pages (pop-ups not counted)
  std::size_t filled = 0;           // values the form accepted

  std::vector<std::string> reasons;  // the form's message for each refusal, in the same order

  // A value that did not go in: its field's full name and why.
  struct LeftOut {
    std::string name;
    std::string why;
    bool operator==(const LeftOut &) const = default;
  };
  // Every field value not applied, in the order met: no field of that name, a check box state
  // or list option the field doesn't have, or a value the form refused.
  std::vector<LeftOut> left_out;

  // The refused names, each in quoted form, joined by ", ".
  std::string refused_names() const;
  // The form's messages for the refusals (each names its field), joined by "; ".
  std::string refusal_reasons() const;
};

// Field data: (full name, values) in order.
using FieldData = std::vector<std::pair<std::string, std::vector<std::string>>>;

// --- Applying values and shared readers ------------------------------------------------------
// Writes each pair into the field of that full name, without running field scripts.
void apply_values(folvex_cos::document::Document &doc, const FieldData &pairs, Report &report);
// The first annotation listed by reference on a page whose /NM text is the name.
std::optional<folvex_cos::object::ObjRef> find_by_name(const folvex_cos::document::Document &doc,
                                                       std::string_view name);
// The /NM text of an annotation dictionary (string or name).
std::optional<std::string> text_of(const folvex_cos::document::Document &doc,
                                   const folvex_cos::object::Dict &dict);
// Numbers written as text, cut at commas, blanks and semicolons; unreadable pieces dropped.
std::vector<double> csv(std::string_view text);
// The numbers of an array object (references followed); others dropped.
std::vector<double> nums_of(const folvex_cos::document::Document &doc,
                            const folvex_cos::object::Object *object);

// --- Placing imported comments ---------------------------------------------------------------
// Puts the annotation on the page, replacing one of the same /NM there with its pop-ups, and
// gives it an appearance; the new annotation's reference.
std::expected<folvex_cos::object::ObjRef, folvex_cos::CosError>
place(folvex_cos::document::Document &doc, folvex_cos::object::ObjRef page,
      folvex_cos::object::Dict annotation);
// A copy of the object with references replaced by copies of their objects, streams and actions
// (/A, /AA, /Next) left out, 16 levels deep at most; none once `budget` values are spent.
std::optional<folvex_cos::object::Object> deep(const folvex_cos::document::Document &source,
                                               const folvex_cos::object::Object &object,
                                               std::size_t depth, std::size_t &budget);

// --- FDF -------------------------------------------------------------------------------------
std::string export_fdf(const folvex_cos::document::Document &doc, bool annots, bool fields,
                       std::string_view href);
// A text as the bytes of a PDF string object.
std::string pdf_string(std::string_view text);
// A copy of the /FDF dictionary of an opened FDF file.
std::expected<folvex_cos::object::Dict, DataError>
fdf_body(const folvex_cos::document::Document &fdf);
// Reads a /Fields (or /Kids) array into pairs, each node before its kids.
void walk_fdf(const folvex_cos::document::Document &fdf, const folvex_cos::object::Array &list,
              std::string_view parent, FieldData &out, std::size_t depth);

// --- XFDF ------------------------------------------------------------------------------------
std::string export_xfdf(const folvex_cos::document::Document &doc, bool annots, bool fields,
                        std::string_view href);
// XML escaping of element content, or of an attribute value, where tab and line feed are written
// as references because readers turn them into blanks there.
std::string esc(std::string_view text, bool attribute = false);
namespace xfdf_fields {
// One level of the tree the dotted full names form.
struct Node {
  std::vector<std::string> values;
  std::vector<std::pair<std::string, Node>> children;
};
// Appends the <field> element of the node and those below it.
void write_node(std::string_view name, const Node &node, std::string &out);
} // namespace xfdf_fields
// Appends the field values under the element's <field> children; nested fields to 32 levels.
void walk_xfdf(const folvex_platform::xml::Node &element, std::string_view prefix,
               FieldData &out, std::size_t depth = 0);
// Appends one element per comment of the document.
void xfdf_annots(const folvex_cos::document::Document &doc, std::string &out);
// The annotation an element describes, or none without a usable "rect".
std::optional<folvex_cos::object::Dict> annot_from_xml(const folvex_platform::xml::Node &element,
                                                       std::string_view subtype,
                                                       folvex_cos::object::ObjRef page);
// "#RRGGBB" as three components in 0..1.
std::optional<std::array<double, 3>> parse_hex(std::string_view text);
// A number with at most four decimals, trailing zeros removed.
std::string n(double value);

// --- XML field data and delimited text -------------------------------------------------------
std::string export_data(const folvex_cos::document::Document &doc, Format format);
std::expected<Report, DataError> import_table(folvex_cos::document::Document &doc,
                                              std::string_view text);
// The field values of one FDF, PDF or XFDF file.
std::expected<FieldData, DataError> data_values(std::span<const std::uint8_t> bytes);
// One comma-separated table: a header of every name met, a row per file.
std::string merge_csv(std::span<const FieldData> files);

// --- Import ----------------------------------------------------------------------------------
// Whether an FDF or XFDF file holds comments besides field values; false for anything else,
// unreadable files included (their import fails on its own).
bool carries_comments(std::span<const std::uint8_t> bytes);
// Recognises FDF, XFDF, XML field data or delimited text and brings its values and comments in.
std::expected<Report, DataError> import(folvex_cos::document::Document &doc,
                                        std::span<const std::uint8_t> bytes);

} // namespace folvex_xfdf
