#pragma once
// Signatures in PDF documents: the options of one signing, the document's signature fields, the
// visible appearance, signing by incremental update, and judging what changed after signing.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/sign/der.h"
#include "folvex/sign/pkcs12.h"
#include "folvex/sign/timestamp.h"
#include "folvex/sign/x509.h"

namespace folvex_sign::pdf {

// What the user chose for one signing.
struct SignOptions {
  std::optional<std::array<double, 4>> rect; // x1 y1 x2 y2 of a new widget; none: invisible
  std::string date;                          // PDF date text
  std::optional<std::string> field;          // an existing field's full name; none: a new one
  std::optional<std::string> new_field_name; // none: the next free "Signature{}"
  std::optional<std::string> reason;
  std::optional<std::string> location;
  std::optional<std::string> contact_info; // signature dictionary only, never shown
  std::size_t page = 0;                    // from 0: the page of a new field
  bool certify = false;
  std::uint8_t certification_level = 0;
  bool show_name = false;
  bool show_date = false;
  bool show_reason = false;
  bool show_location = false;
  bool show_dn = false;
  bool show_labels = false;
};

using Widget = std::pair<std::optional<folvex_cos::object::ObjRef>, folvex_cos::object::Dict>;

// One signature field of the form.
struct Field {
  std::string name;              // partial names joined with "."
  folvex_cos::object::Dict dict; // as stored, nothing inherited merged in
  std::vector<Widget> widgets;   // the field itself first when it is its own widget
  std::optional<folvex_cos::object::ObjRef> reference;
};

// What a caller knows of the document's page widgets. NoneMissed: a listing of this very
// document state found that the pages add nothing to the fields /Fields reaches (no field
// adopted, no widget attached by its /Parent alone, nothing cut short), so the pages need not be
// read again; the form's fields are then listed at the cost of the form, not of the page count.
enum class PageWidgets { Unknown, NoneMissed };

// The signature fields in document order, as the form reader lists its fields (the shared
// field-tree walk, folvex/model/field_tree.h): those /Fields reaches, then those whose widgets
// sit on pages /Fields misses.
std::vector<Field> sig_fields(const folvex_cos::document::Document &doc,
                              PageWidgets pages_known = PageWidgets::Unknown);
// A string or name entry as trimmed text; none when missing, of another kind or blank.
std::optional<std::string> text(const folvex_cos::document::Document &doc,
                                const folvex_cos::object::Dict &dict, std::string_view key);
// The numbers of an array entry (other items skipped); none when it is not an array.
std::optional<std::vector<double>> nums(const folvex_cos::document::Document &doc,
                                        const folvex_cos::object::Dict &dict, std::string_view key);

// The widget's normal appearance for the rectangle; an empty one when it is 1 by 1 or smaller.
// On a page turned by page_rotation degrees (0, 90, 180 or 270) the face is laid out in the
// rectangle as the reader sees it and its /Matrix turns it back, so it reads upright.
folvex_cos::object::Stream appearance(const std::array<double, 4> &rect,
                                      std::string_view signer_name,
                                      const x509::Certificate &certificate,
                                      const SignOptions &options, int page_rotation = 0);
// "2024.01.15 10:30:00 Z" from a PDF date.
std::string display_date(std::string_view pdf_date);
// Two decimals at most, trailing zeros and point dropped: content-stream numbers.
std::string fmt(double number);

constexpr std::size_t contents_reserve = 8192;            // CMS beyond the certificates
constexpr std::size_t contents_reserve_timestamp = 24576; // ... when a token is added too
constexpr std::string_view byte_range_placeholder = "0 1111111111 2222222222 3333333333";

// Where the placeholders of a written signature are.
struct Placeholders {
  std::size_t byte_range = 0;     // start of the byte-range text
  std::size_t contents_start = 0; // the "<" of the contents
  std::size_t contents_end = 0;   // just past its ">"
};
std::expected<Placeholders, SignError> locate(std::span<const std::uint8_t> bytes,
                                              std::size_t size);

// The byte range's text padded with spaces to the placeholder's width; none when it is wider.
std::optional<std::string> byte_range_text(std::size_t contents_start, std::size_t contents_end,
                                           std::size_t length);

// The permission rules of signing an encrypted document whose bits P (ISO 32000 numbering) are
// in force: an existing field needs annotating or form filling, a new field changing and
// annotating, a certification changing.
std::expected<void, SignError> permits_signing(std::uint32_t p, const SignOptions &options);

// The whole signed file; the document is not changed. `pages_known` is what the caller knows of
// the document's page widgets (see sig_fields), which the signature fields are listed with once.
std::expected<Bytes, SignError> sign_inner(const folvex_cos::document::Document &doc,
                                           const pkcs12::DigitalId &id, const SignOptions &options,
                                           timestamp::Transport *transport,
                                           PageWidgets pages_known = PageWidgets::Unknown);

} // namespace folvex_sign::pdf

namespace folvex_sign::pdf {

// What changed after a signature, and whether the signature tolerates it.
struct Modification {
  enum class Kind { NoChange, Permitted, NotPermitted };
  Kind kind = Kind::NoChange;
  std::vector<std::string> changes; // categories, first met first; only the refused ones when
                                    // NotPermitted
  bool operator==(const Modification &) const = default;
};

// The part an object plays in the document security store.
enum class DssRole { Dss, List, Item, Vri, VriEntry };

constexpr std::size_t max_dss_items = 100000;  // store items walked; more is a cycle or hostile
constexpr std::size_t max_grown_items = 10000; // items compared one by one in only_grew

// The changes from the signed revision (none: it could not be read) to the current document,
// judged for a certification of the level when certified. Never fails.
Modification classify_changes(const folvex_cos::document::Document &current,
                              std::optional<folvex_cos::document::Document> signed_revision,
                              bool certified, std::int64_t level);
// "signature" or "form fill" for a change of the interactive form; a field other than a
// signature's added after a certification is "other changes".
std::string acroform_kind(const folvex_cos::document::Document &current,
                          const folvex_cos::document::Document &signed_revision,
                          const folvex_cos::object::Dict &current_form,
                          const std::optional<folvex_cos::object::Dict> &signed_form,
                          bool certified);
// "signature", "form fill" or "comments" for annotations added.
std::string added_annots(const folvex_cos::document::Document &doc,
                         const std::vector<folvex_cos::object::ObjRef> &references);
// Whether the new object keeps everything of the old one.
bool only_grew(const folvex_cos::document::Document &current,
               const folvex_cos::document::Document &signed_revision,
               const folvex_cos::object::Object &old_object,
               const folvex_cos::object::Object &new_object, int depth);
std::vector<std::pair<folvex_cos::object::ObjRef, DssRole>>
dss_walk(const folvex_cos::document::Document &doc);
// The references an array holds (after resolving), other items skipped.
std::vector<folvex_cos::object::ObjRef> refs(const folvex_cos::document::Document &doc,
                                             const folvex_cos::object::Object *object);
// A copy of the catalog's form dictionary.
std::optional<folvex_cos::object::Dict> acroform(const folvex_cos::document::Document &doc);

} // namespace folvex_sign::pdf
