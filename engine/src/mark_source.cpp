#include "mark_source.h"

#include <algorithm>

#include <fmt/format.h>

#include "folvex/engine/embed_image.h"
#include "folvex/engine/sources.h"
#include "folvex/organize/import.h"

namespace folvex_engine {

bool is_pdf_source(const folvex_cos::bytes::SharedBuffer &bytes) {
  if (!bytes)
    return false;
  const std::size_t head = std::min<std::size_t>(bytes->size(), 1024);
  const std::string_view text(reinterpret_cast<const char *>(bytes->data()), head);
  return text.find("%PDF-") != std::string_view::npos;
}

std::expected<folvex_edit::Picture, EditError>
mark_source(folvex_cos::document::Document &doc, const MarkFile &file, std::string_view) {
  if (!is_pdf_source(file.bytes)) {
    static const folvex_cos::bytes::Buffer none;
    auto image = embed_image(doc, file.name, file.bytes ? *file.bytes : none);
    if (!image)
      return std::unexpected(image.error());
    return folvex_edit::Picture{image->ref, image->width, image->height, true};
  }
  auto source = open_source_with(file.name, file.bytes, std::nullopt);
  if (!source)
    return std::unexpected(source.error());
  const auto form = folvex_organize::import::page_as_form(doc, *source, file.page);
  if (!form)
    return std::unexpected(EditError::of(EditError::Kind::Organize, form.error().message()));
  return folvex_edit::Picture{form->form, form->width, form->height, false};
}

} // namespace folvex_engine
