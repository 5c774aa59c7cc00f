// The objects of one page the object selection tool may pick and move together.
#include "folvex/engine/document.h"

namespace folvex_engine {

std::expected<std::vector<folvex_edit::objects::EditableObject>, std::string>
Document::editable_objects(std::size_t page) const {
  if (!editor)
    return std::unexpected(std::string("the document can't be read"));
  // What the last edit read of this page, while the document is still in that state.
  if (kept_objects && kept_objects->changes == changes && kept_objects->page == page)
    return kept_objects->objects;
  auto objects = folvex_edit::objects::editable_objects(editor->doc, page);
  if (!objects)
    return std::unexpected(objects.error().message());
  return std::move(*objects);
}

} // namespace folvex_engine
