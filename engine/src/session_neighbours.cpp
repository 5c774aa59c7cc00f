// The answers of the neighbouring libraries: the annotation library (appearances and links), the
// form library (fields), the content-editing library (page marks and added items) and the XFA
// engine (laying dynamic forms out).
#include "folvex/engine/neighbours.h"
#include "folvex/engine/xfa_redraw.h"
#include "folvex/engine/xfa_sync.h"

#include "folvex/annot/display.h"
#include "folvex/annot/summary.h"
#include "folvex/edit/added.h"
#include "folvex/edit/marks.h"
#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"
#include "folvex/xfa/render.h"

#include "field_list.h"

namespace folvex_engine {

using CosDocument = folvex_cos::document::Document;

// Passes the engine's questions about a document to the libraries and reshapes their answers into
// the engine's own records. Methods taking a const document answer with copies or lists, while
// render_into writes into the document it is given. Field listings take one of two routes through
// form_field: one uses up a listing, the other copies from a memo and keeps that memo with the
// result. Failures travel back as values, either as error text or inside the answer.
std::optional<CosDocument>
Neighbours::with_missing_appearances(const CosDocument &doc,
                                     std::span<const folvex_cos::object::ObjRef> pages) const {
  // Runs first because the form step takes this copy as its input; starting that step from doc
  // instead would lose the appearances added here.
  auto copy = folvex_annot::with_missing_appearances(doc, pages);
  // A form that asks viewers to make its fields' appearances gets them in the same copy.
  if (auto fields = folvex_forms::appearance::with_asked_appearances(copy ? *copy : doc, pages))
    return fields;
  // Reached when the form step made no copy; empty when neither step did, so the caller can go on
  // using doc.
  return copy;
}

std::optional<std::vector<folvex_render::inspect::Annotation>>
Neighbours::comment_summaries(const CosDocument &doc) const {
  std::vector<folvex_render::inspect::Annotation> out;
  for (auto &s : folvex_annot::summaries(doc)) {
    folvex_render::inspect::Annotation a;
    a.subtype = std::move(s.subtype);
    a.author = std::move(s.author);
    a.contents = std::move(s.contents);
    a.modified = std::move(s.modified);
    a.name = std::move(s.name);
    a.in_reply_to = std::move(s.in_reply_to);
    a.state = std::move(s.state);
    a.quads.reserve(s.quads.size());
    for (const auto &q : s.quads)
      a.quads.push_back(folvex_render::inspect::Quad{q});
    a.intent = std::move(s.intent);
    a.page = s.page;
    a.index = s.index;
    a.rect = {s.rect[0], s.rect[1], s.rect[2], s.rect[3]};
    a.color = s.colour;
    a.locked = s.locked;
    a.fill_sign = s.fill_sign;
    out.push_back(std::move(a));
  }
  // A document without comments gives an empty list, not an empty optional.
  return out;
}

std::vector<LinkItem> Neighbours::links(const CosDocument &doc) const {
  return folvex_annot::links::list(doc);
}

std::vector<folvex_edit::MarkKind> Neighbours::marks_present(const CosDocument &doc) const {
  return folvex_edit::marks_present(doc);
}

std::vector<AddedItem> Neighbours::list_added(const CosDocument &doc) const {
  return folvex_edit::added::list_added(doc);
}

namespace {

folvex_render::inspect::FieldKind summary_kind(folvex_forms::FieldKind kind) {
  using folvex_forms::FieldKind;
  using Summary = folvex_render::inspect::FieldKind;
  switch (kind) {
  case FieldKind::Text:
    return Summary::Text;
  case FieldKind::CheckBox:
    return Summary::CheckBox;
  case FieldKind::Radio:
    return Summary::Radio;
  case FieldKind::PushButton:
    return Summary::PushButton;
  case FieldKind::Combo:
    return Summary::Combo;
  case FieldKind::List:
    return Summary::List;
  case FieldKind::Signature:
    return Summary::Signature;
  }
  // Having no default above lets compilers warn about an enumerator that is not handled; a value
  // outside the enumeration ends here.
  return Summary::Unknown;
}

// The engine's record of one listed field: its texts moved out of a listing given as an rvalue,
// copied from one that is kept.
template <typename Listed> FormField form_field(Listed &&field) {
  std::vector<FormWidget> widgets;
  widgets.reserve(field.widgets.size());
  // The library marks a missing tab position with no_tab, which becomes an empty optional here so
  // that it cannot pass for a real position.
  for (const auto &w : field.widgets)
    widgets.push_back(FormWidget{w.page, w.tab == folvex_forms::no_tab
                                             ? std::nullopt
                                             : std::optional<std::uint64_t>(w.tab)});
  // Forwarding the field twice is sound because each use takes a different member: name and values
  // are moved separately, and kind is still readable between them.
  return FormField{std::forward<Listed>(field).name, summary_kind(field.kind),
                   std::forward<Listed>(field).values, std::move(widgets)};
}

} // namespace

FieldList detail::field_list(folvex_forms::Fields listed) {
  FieldList out;
  out.adopted = listed.adopted;
  out.fields.reserve(listed.fields.size());
  for (auto &field : listed.fields)
    out.fields.push_back(form_field(std::move(field)));
  return out;
}

// The memo must not be null, as it is dereferenced unchecked. Its listing is bound as const, so
// form_field copies the texts and the memo stays whole for later use.
FieldList detail::field_list(std::shared_ptr<folvex_forms::ListingMemo> memo) {
  FieldList out;
  const folvex_forms::Fields &listed = folvex_forms::memo_fields(*memo);
  out.adopted = listed.adopted;
  out.fields.reserve(listed.fields.size());
  for (const auto &field : listed.fields)
    out.fields.push_back(form_field(field));
  out.memo = std::move(memo);
  return out;
}

std::optional<FieldList> Neighbours::fields_with_adopted(const CosDocument &doc) const {
  return detail::field_list(folvex_forms::listing_memo(doc));
}

namespace {

XfaReport engine_report(folvex_xfa::Report report) {
  return XfaReport{std::move(report.warnings), report.pages, report.fields, report.packet_bytes};
}

} // namespace

// An empty answer means no earlier layout was found, which needs_layout takes as the sign that a
// dynamic form must be laid out.
std::optional<XfaReport> Neighbours::existing_layout(const CosDocument &doc) const {
  auto report = folvex_xfa::pdf::existing_layout(doc);
  if (!report)
    return std::nullopt;
  return engine_report(std::move(*report));
}

// Changes doc in place, and the redraw can fail after the layout has already run on it. Callers
// that need the old state pass a clone, as run_xfa_steps does.
std::expected<XfaReport, std::string> Neighbours::render_into(CosDocument &doc) const {
  auto report = folvex_xfa::render_into(doc);
  if (!report)
    return std::unexpected(report.error().message());
  if (auto drawn = xfa_redraw(doc); !drawn)
    return std::unexpected(std::move(drawn.error()));
  return engine_report(std::move(*report));
}

std::optional<XfaAdoption> Neighbours::adopt_xfa_values(const CosDocument &doc) const {
  auto adopted = adopt_from_datasets(doc);
  // The failure is put inside a filled answer, with an unchanged clone and no names, so that
  // run_xfa_steps can show the reason as a note; an empty optional would hide it.
  if (!adopted)
    return XfaAdoption{doc.clone(), {}, std::move(adopted.error())};
  return std::move(*adopted);
}

// The instance is built on the first call, which C++ makes thread-safe for a local static, and is
// then shared by all callers.
std::shared_ptr<const Neighbours> unavailable_neighbours() {
  static const auto none = std::make_shared<const Neighbours>();
  return none;
}

} // namespace folvex_engine
