// Figure edits: alternate text and marking a figure decorative, on the element's object number
// with the generation the document has for it now.
#include "folvex/a11y/alt.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

std::expected<void, EditError> accessibility(folvex_cos::document::Document &doc, const Edit &edit,
                                             EditCtx &) {
  std::expected<void, folvex_a11y::alt::AltError> done;
  if (edit.kind() == EditKind::SetAlternateText) {
    const auto &e = std::get<edits::SetAlternateText>(edit.value);
    const std::optional<std::string_view> text =
        e.text ? std::optional<std::string_view>(*e.text) : std::nullopt;
    done = folvex_a11y::alt::set_alt(doc, e.object, doc.generation(e.object), text);
  } else if (edit.kind() == EditKind::MarkFigureDecorative) {
    const auto &e = std::get<edits::MarkFigureDecorative>(edit.value);
    done = folvex_a11y::alt::mark_decorative(doc, e.object, doc.generation(e.object));
  } else {
    return std::unexpected(unavailable(edit));
  }
  if (!done)
    return std::unexpected(EditError::of(EditError::Kind::Accessibility, done.error().message()));
  return {};
}

} // namespace folvex_engine::dispatch
