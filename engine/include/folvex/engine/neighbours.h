#pragma once
// What the engine asks of the libraries that read and change annotations, page content, form
// fields and XFA forms. Each of those libraries wires its own answers in through
// `Neighbours`; an answer that is not available says plainly that nothing could be done and
// never pretends that something succeeded. Generated appearances are always answered by the annotation library, form fields
// by the form library. The records here carry only what the engine itself reads.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/annot/links.h"
#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/edit/added.h"
#include "folvex/edit/mark_kind.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/sign/validate.h"

namespace folvex_forms {
struct ListingMemo;
} // namespace folvex_forms

namespace folvex_engine {

// One widget of a form field: the page it sits on and its place in the document's tab order
// (none for a widget on no page).
struct FormWidget {
  std::optional<std::uint64_t> page;
  std::optional<std::uint64_t> tab;
  bool operator==(const FormWidget &) const = default;
};

// One form field as the engine reads it: its full name, kind, value texts and widgets (in the
// field's own order, which a widget's index among them names).
struct FormField {
  std::string full_name;
  folvex_render::inspect::FieldKind kind = folvex_render::inspect::FieldKind::Unknown;
  std::vector<std::string> values;
  std::vector<FormWidget> widgets;
  bool operator==(const FormField &) const = default;
};

// The fields in the form's order and how many of them (the last ones) were read from page
// annotations because the form's field list left them out.
struct FieldList {
  std::vector<FormField> fields;
  std::size_t adopted = 0;
  // The form library's own listing, kept so that the next change of the very same document
  // state may start from it; none from a listing that keeps none.
  std::shared_ptr<folvex_forms::ListingMemo> memo = nullptr;
};

// One re-editable text box or picture that the user added.
using AddedItem = folvex_edit::added::Added;

// One link annotation, as the annotation library lists it.
using LinkItem = folvex_annot::links::LinkItem;

// The validation record of one signature field or document time-stamp (the signature library's).
using SignatureInfo = folvex_sign::pdf::SignatureInfo;

// What laying an XFA form out reported: its warnings, the pages and fields written and the
// bytes of XFA text read (0 for the record of an earlier layout).
struct XfaReport {
  std::vector<std::string> notes;
  std::uint64_t pages = 0, fields = 0, packet_bytes = 0;
  bool operator==(const XfaReport &) const = default;
};

// Values of an XFA form's datasets taken into its AcroForm fields: the changed copy and the full
// names of the fields that were set, in the order of the values.
struct XfaAdoption {
  folvex_cos::document::Document copy;
  std::vector<std::string> names;
  // Why the values could not be applied; the document then keeps its own.
  std::optional<std::string> failure;
};

class Neighbours {
public:
  virtual ~Neighbours() = default;

  // Annotations. A copy in which the annotations of the given pages without appearance streams
  // got generated ones (folvex_annot's answer) and, when the form asks viewers to make
  // appearances, the fields' widgets of those pages show their values (folvex_forms' answer);
  // none when nothing was generated.
  virtual std::optional<folvex_cos::document::Document>
  with_missing_appearances(const folvex_cos::document::Document &doc,
                           std::span<const folvex_cos::object::ObjRef> pages) const;
  // Every comment as a summary record in document order, its date in PDF form; none when the
  // comments cannot be listed here.
  virtual std::optional<std::vector<folvex_render::inspect::Annotation>>
  comment_summaries(const folvex_cos::document::Document &doc) const;
  virtual std::vector<LinkItem> links(const folvex_cos::document::Document &doc) const;

  // Content editing.
  virtual std::vector<folvex_edit::MarkKind>
  marks_present(const folvex_cos::document::Document &doc) const;
  virtual std::vector<AddedItem> list_added(const folvex_cos::document::Document &doc) const;

  // Form fields in tab order (push buttons of an XFA form already marked); none when the
  // fields cannot be read here.
  virtual std::optional<FieldList>
  fields_with_adopted(const folvex_cos::document::Document &doc) const;

  // XFA forms. The report of a layout written into the document earlier.
  virtual std::optional<XfaReport> existing_layout(const folvex_cos::document::Document &doc) const;
  // Lays a dynamic form out into the document's pages and widgets, field appearances included.
  virtual std::expected<XfaReport, std::string>
  render_into(folvex_cos::document::Document &doc) const;
  // Takes the datasets' values into the fields of a copy; none when nothing was taken.
  virtual std::optional<XfaAdoption>
  adopt_xfa_values(const folvex_cos::document::Document &doc) const;

};

// The answers of the libraries wired in: annotations, content edits, form fields, XFA forms.
std::shared_ptr<const Neighbours> unavailable_neighbours();

} // namespace folvex_engine
