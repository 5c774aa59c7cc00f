// A placed image of a page handed out as a file of its own, for Save Image As.
#include <fmt/format.h>

#include "folvex/create/extract.h"
#include "folvex/edit/images.h"
#include "folvex/engine/document.h"

namespace folvex_engine {

std::expected<std::optional<ImageFile>, std::string>
Document::page_image_file(std::size_t page, std::size_t image) const {
  if (!editor)
    return std::unexpected(std::string("the document can't be read"));
  // An unreadable page has no images to give, which the count below reports.
  const auto listed = folvex_edit::images::page_images(editor->doc, page);
  const std::size_t count = listed ? listed->size() : 0;
  if (image >= count)
    return std::unexpected(fmt::format("page {} has no image {}", page + 1, image + 1));
  const auto &placed = (*listed)[image];
  if (placed.form)
    return std::unexpected(std::string("grouped Form artwork is not a bitmap; Save Image As is "
                                       "only available for raster images"));
  if (!placed.object)
    return std::unexpected(std::string("the image has no object"));
  auto file = folvex_create::extract::image_file(editor->doc, *placed.object);
  if (!file)
    return std::unexpected(file.error());
  return ImageFile{std::make_shared<const folvex_cos::bytes::Buffer>(std::move(file->bytes)),
                   std::move(file->extension)};
}

} // namespace folvex_engine
