// The measurement questions the measure tool asks about one page of an open document.
#include "folvex/engine/document.h"
#include "folvex/measure/scale.h"

namespace folvex_engine {

namespace {

constexpr const char *unreadable = "the document can't be read";

// Gives the measure library's results the engine's error type, a plain message. The result is
// taken by value so that its contents, such as a page's snap geometry, can be moved out and not
// copied.
template <typename T>
std::expected<T, std::string> text_error(std::expected<T, folvex_measure::MeasureError> result) {
  if (!result)
    return std::unexpected(result.error().message());
  return std::move(*result);
}

} // namespace

std::expected<folvex_measure::snap::Geometry, std::string>
Document::measurement_paths(std::size_t page) const {
  // The editor is dereferenced just below, so a document without one has to be turned away first;
  // the other measurement questions do the same.
  if (!editor)
    return std::unexpected(std::string(unreadable));
  return text_error(folvex_measure::snap::geometry(editor->doc, page));
}

std::expected<folvex_measure::Scale, std::string>
Document::measurement_scale(std::size_t page, folvex_measure::Point point) const {
  if (!editor)
    return std::unexpected(std::string(unreadable));
  return text_error(folvex_measure::scale_at(editor->doc, page, point));
}

// The opposite direction to measurement_to_view. The page index is passed on unchecked, and a
// failure comes back as the library's message.
std::expected<folvex_measure::Point, std::string>
Document::measurement_to_user(std::size_t page, folvex_measure::Point point) const {
  if (!editor)
    return std::unexpected(std::string(unreadable));
  return text_error(folvex_measure::view_to_user(editor->doc, page, point));
}

std::expected<folvex_measure::Point, std::string>
Document::measurement_to_view(std::size_t page, folvex_measure::Point point) const {
  if (!editor)
    return std::unexpected(std::string(unreadable));
  return text_error(folvex_measure::user_to_view(editor->doc, page, point));
}

} // namespace folvex_engine
