// Redrawing the fields of a laid-out XFA form: one listing, then each field by its entry.
#include "folvex/engine/xfa_redraw.h"

#include <fmt/format.h>

#include "folvex/forms/appearance.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"

namespace folvex_engine {

std::expected<void, std::string> xfa_redraw(folvex_cos::document::Document &doc) {
  // One batch for every field: each built-in face is cut down once, for all the values drawn.
  const folvex_forms::appearance::FaceBatch faces(doc);
  const folvex_forms::Fields listed = folvex_forms::fields_with_adopted(doc);
  for (const auto &field : listed.fields) {
    if (field.kind == folvex_forms::FieldKind::Signature) {
      const auto object = doc.get(field.id.num);
      if (const auto *dict = object->as_dict(); dict && dict->contains("V"))
        continue; // a signed signature keeps the appearance it was signed with
    }
    if (auto done = folvex_forms::author::redraw_listed(doc, field); !done)
      return std::unexpected(fmt::format("{}: {}", field.name, done.error().message()));
  }
  return {};
}

} // namespace folvex_engine
