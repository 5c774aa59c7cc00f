// The office export: the export model built from the paragraph model and the placed images, and
// the writer chosen by format.
#include <algorithm>
#include <cctype>

#include "export_image.h"
#include "export_paragraphs.h"
#include "export_rules.h"
#include "folvex/edit/images.h"
#include "folvex/edit/paragraphs.h"
#include "folvex/engine/data_exchange.h"
#include "folvex/export/writers.h"

namespace folvex_engine {
namespace {

// Empty text counts as blank too, since all_of holds over no characters. The lambda takes unsigned
// char because isspace is undefined for a negative value, which a byte of UTF-8 can be as a plain
// char.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string title_of(const Document &record) {
  if (record.info.title && !record.info.title->empty())
    return *record.info.title;
  std::string name = record.name;
  // The loop takes off repeated endings, so "plan.pdf.pdf" gives "plan". The match is by case:
  // "plan.PDF" keeps its ending.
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
  // Each page of the record gets an entry, even one left without blocks or images, so that the
  // exported pages keep their number and order.
  for (std::size_t i = 0; i < record.info.pages.size(); ++i) {
    folvex_export::Page page;
    page.width = record.info.pages[i].view_width;
    page.height = record.info.pages[i].view_height;
    // The rules come before the text because paragraphs() needs them to keep apart table cells and
    // rows that a drawn line separates.
    page.rules = export_rules::page_rules(doc, i);
    // An unreadable page gives no blocks or images rather than stopping the export.
    if (auto lines = folvex_edit::text::reading_lines(doc, i)) {
      for (auto &block : export_paragraphs::paragraphs(*lines, page.rules))
        if (!blank(block.text))
          page.blocks.push_back(std::move(block));
    }
    if (auto images = folvex_edit::images::reading_images(doc, i)) {
      for (const auto &placed : *images) {
        // The image's bytes are looked up by object and generation number, so a placed image that
        // has no object is passed over.
        if (!placed.object)
          continue;
        auto file = export_image::image_file(doc, placed.object->num, placed.object->gen);
        if (!file || !file->bytes)
          continue;
        folvex_export::Image image;
        image.data = *file->bytes;
        // Whatever is not "jpg" is labelled "png", so the writers meet just these two extensions.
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
    // Of the three writers, this one reports failure; its message is carried over into an
    // EditError and no buffer is made.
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
