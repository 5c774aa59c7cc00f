// The rendering entry: a dynamic form's packets read, its template parsed, the stored overrides
// applied, laid out over its data and written into the document, and the same pipeline run again
// after scripts changed the form.
#include "folvex/xfa/render.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "folvex/xfa/layout.h"
#include "folvex/xfa/packets.h"
#include "folvex/xfa/parse.h"
#include "folvex/xfa/script.h"

namespace folvex_xfa {

namespace {

using folvex_cos::document::Document;
namespace cos = folvex_cos::object;

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

// Appends the texts, a text equal to the one before it standing once.
void append_warnings(std::vector<std::string> &into, const std::vector<std::string> &more) {
  for (const auto &w : more)
    if (into.empty() || into.back() != w)
      into.push_back(w);
}

struct Laid {
  layout::Form form;
  std::uint64_t packet_bytes = 0;
};

// Lays the form out from a template (the document's own when none is given), the document's data
// and its stored overrides; the template's warnings go in front of the layout's.
std::expected<Laid, XfaError> lay_out(const Document &doc, const packets::Packets &read,
                                      const model::Template *given) {
  std::vector<std::string> reader_warnings;
  std::optional<model::Template> parsed;
  if (!given) {
    auto result = parse::parse(read.text);
    if (!result)
      return std::unexpected(std::move(result.error()));
    parsed = std::move(result->form);
    reader_warnings = std::move(result->warnings);
    given = &*parsed;
  }
  const auto data = data::parse_datasets(read.text);
  // The overrides serve this one layout and are not kept.
  const model::Template form = script::apply_overrides(*given, script::overrides(doc));
  auto laid = layout::layout(form, data ? &*data : nullptr);
  if (!laid)
    return std::unexpected(std::move(laid.error()));
  if (!reader_warnings.empty()) {
    // The writer records the form's warnings: the reader's lead there too.
    std::vector<std::string> warnings;
    append_warnings(warnings, reader_warnings);
    append_warnings(warnings, laid->warnings);
    laid->warnings = std::move(warnings);
  }
  if (laid->pages.empty())
    return std::unexpected(XfaError::template_error("the template laid out to no pages"));
  return Laid{std::move(*laid), read.text.size()};
}

std::expected<Report, XfaError> written(Document &doc, Laid laid) {
  auto wrote = pdf::write_form(doc, laid.form);
  if (!wrote)
    return std::unexpected(std::move(wrote.error()));
  Report report;
  append_warnings(report.warnings, laid.form.warnings);
  append_warnings(report.warnings, wrote->warnings);
  report.pages = wrote->pages;
  report.fields = wrote->fields;
  report.packet_bytes = laid.packet_bytes;
  return report;
}

} // namespace

bool is_dynamic(const Document &doc) {
  if (pdf::existing_layout(doc))
    return false;
  const auto read = packets::read_packets(doc);
  if (!read || !*read)
    return false;
  return (*read)->needs_rendering || !(*read)->has_fields;
}

std::expected<Report, XfaError> render_into(Document &doc) {
  if (!is_dynamic(doc))
    return std::unexpected(XfaError::not_xfa());
  auto read = packets::read_packets(doc);
  if (!read)
    return std::unexpected(std::move(read.error()));
  if (!*read)
    return std::unexpected(XfaError::not_xfa());
  if (blank((*read)->text))
    return std::unexpected(XfaError::template_error("the XFA packets hold no template"));
  auto laid = lay_out(doc, **read, nullptr);
  if (!laid)
    return std::unexpected(std::move(laid.error()));
  return written(doc, std::move(*laid));
}

namespace script {

namespace {

bool generated(const Document &doc, const cos::Object &element) {
  const auto ref = element.as_ref();
  if (!ref)
    return false;
  const auto object = doc.get(ref->num);
  const auto *dict = object ? object->dict_or_stream_dict() : nullptr;
  return dict && dict->get("QvSom");
}

// Takes the fields of the previous rendering out of /Fields; hand-made fields and direct
// entries stay in their order.
std::expected<void, XfaError> drop_generated_fields(Document &doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::unexpected(XfaError::not_xfa());
  auto form = acroform(doc);
  if (!form)
    return {};
  cos::Array kept;
  if (const cos::Object *entry = form->dict.get("Fields")) {
    const auto fields = doc.resolve(*entry);
    if (const auto *list = fields ? fields->as_array() : nullptr)
      for (const auto &element : *list)
        if (!generated(doc, element))
          kept.push_back(element);
  }
  form->dict.set("Fields", cos::Object(std::move(kept)));
  if (form->reference) {
    doc.set(form->reference->num, form->reference->gen, cos::Object(std::move(form->dict)));
    return {};
  }
  auto updated = doc.update_dict(*root, [&](cos::Dict &catalog) {
    catalog.set("AcroForm", cos::Object(std::move(form->dict)));
  });
  if (!updated)
    return std::unexpected(XfaError::cos(std::move(updated.error())));
  return {};
}

} // namespace

std::expected<Report, XfaError> rerender(Document &doc, const model::Template &form) {
  auto read = packets::read_packets(doc);
  if (!read)
    return std::unexpected(std::move(read.error()));
  if (!*read)
    return std::unexpected(XfaError::not_xfa());
  auto laid = lay_out(doc, **read, &form);
  if (!laid)
    return std::unexpected(std::move(laid.error()));
  // A failure past this point must not leave the old fields gone and no new pages.
  Document copy = doc.clone();
  if (auto dropped = drop_generated_fields(copy); !dropped)
    return std::unexpected(std::move(dropped.error()));
  auto report = written(copy, std::move(*laid));
  if (report)
    doc = std::move(copy);
  return report;
}

} // namespace script

} // namespace folvex_xfa
