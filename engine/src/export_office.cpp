// The office export: the export model built from the paragraph model and the placed images, and
// the writer chosen by format.
#include <algorithm>
#include <cctype>

#include "export_image.h"
#include "folvex/edit/images.h"
#include "folvex/edit/paragraphs.h"
#include "folvex/engine/data_exchange.h"
#include "folvex/export/writers.h"

namespace folvex_engine {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

folvex_export::Block block_of(const folvex_edit::text::TextBlock &from) {
  folvex_export::Block b;
  b.text = from.text;
  b.x0 = from.bbox[0];
  b.y0 = from.bbox[1];
  b.x1 = from.bbox[2];
  b.y1 = from.bbox[3];
  b.size = from.size;
  b.r = from.color[0];
  b.g = from.color[1];
  b.b = from.color[2];
  // The font's name decides: the paragraph model's own flag follows other evidence.
  const std::string font = lower_ascii(from.base_font);
  const auto has = [&](std::string_view word) { return font.find(word) != std::string::npos; };
  b.bold = has("bold") || has("black") || has("heavy");
  b.italic = has("italic") || has("oblique");
  return b;
}

std::string title_of(const Document &record) {
  if (record.info.title && !record.info.title->empty())
    return *record.info.title;
  std::string name = record.name;
  while (name.ends_with(".pdf"))
    name.resize(name.size() - 4);
  return name;
}

} // namespace

std::vector<folvex_export::Page> export_pages(const Document &record) {
  std::vector<folvex_export::Page> pages;
  if (!record.editor)
    return pages;
  const auto &doc = record.editor->doc;
  for (std::size_t i = 0; i < record.info.pages.size(); ++i) {
    folvex_export::Page page;
    page.width = record.info.pages[i].view_width;
    page.height = record.info.pages[i].view_height;
    // An unreadable page gives no blocks or images rather than stopping the export.
    if (auto blocks = folvex_edit::text::reading_blocks(doc, i)) {
      for (const auto &block : *blocks)
        if (!blank(block.text))
          page.blocks.push_back(block_of(block));
    }
    if (auto images = folvex_edit::images::reading_images(doc, i)) {
      for (const auto &placed : *images) {
        if (!placed.object)
          continue;
        auto file = export_image::image_file(doc, placed.object->num, placed.object->gen);
        if (!file || !file->bytes)
          continue;
        folvex_export::Image image;
        image.data = *file->bytes;
        image.ext = file->extension == "jpg" ? "jpg" : "png";
        image.x0 = placed.bbox[0];
        image.y0 = placed.bbox[1];
        image.x1 = placed.bbox[2];
        image.y1 = placed.bbox[3];
        page.images.push_back(std::move(image));
      }
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError> export_office(const Document &record,
                                                                        OfficeFormat format) {
  const std::vector<folvex_export::Page> pages = export_pages(record);
  folvex_export::Bytes bytes;
  switch (format) {
  case OfficeFormat::Docx: {
    auto docx = folvex_export::docx(pages, title_of(record));
    if (!docx)
      return std::unexpected(EditError::message_of(docx.error().message()));
    bytes = std::move(*docx);
    break;
  }
  case OfficeFormat::Html:
    bytes = folvex_export::html(pages, title_of(record));
    break;
  case OfficeFormat::Rtf:
    bytes = folvex_export::rtf(pages);
    break;
  }
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(bytes));
}

} // namespace folvex_engine
