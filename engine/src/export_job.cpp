// The export job: pages rendered on the job's own renderer into text or image files.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/engine/document.h"
#include "folvex/engine/export.h"
#include "folvex/render/text/text_query.h"
#include "export_layout_text.h"

namespace folvex_engine::export_ {
namespace {

// Trailing Unicode white space removed.
void trim_end(std::string &s) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = folvex_cos::utf8::decode_at(s, pos);
    if (!folvex_cos::utf8::is_white_space(d.c)) end = pos + d.length;
    pos += d.length;
  }
  s.resize(end);
}

} // namespace

Exporter::Exporter(ExportSource source)
    : bytes_(source.bytes), password_(std::move(source.password)),
      page_sizes_(std::move(source.page_sizes)),
      renderer_(std::move(source.bytes), std::move(source.render)),
      page_count_(source.page_count) {}

std::expected<folvex_create::extract::ImageExport, std::string>
Exporter::extract_images(std::span<const std::size_t> pages, std::uint32_t min_side) const {
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes_, password_, folvex_create::extract::stream_limit);
  if (!doc) return std::unexpected(doc.error().message());
  return folvex_create::extract::extract_images(*doc, pages, min_side);
}

std::expected<void, std::string> Exporter::check_page(std::uint64_t page) const {
  if (page >= page_count_) return std::unexpected(fmt::format("page {} does not exist", page + 1));
  return {};
}

std::expected<std::string, std::string> Exporter::text(std::uint64_t page) {
  if (auto ok = check_page(page); !ok) return std::unexpected(ok.error());
  folvex_render::raster::RenderRequest request;
  request.page = page;
  request.scale = 1.0f;
  request.kind = folvex_render::raster::RenderKind::Text;
  auto rendered = renderer_.render(request);
  // Read as laid out, row by row, as pdftotext -layout reads it: a table keeps its rows.
  if (rendered.text) return layout_text(*rendered.text);
  return std::unexpected(
      fmt::format("page {}: {}", page + 1, rendered.error.value_or("no text layer")));
}

std::expected<std::string, std::string> Exporter::text_of(std::span<const std::uint64_t> pages) {
  std::string out;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) out += '\f';
    auto page = text(pages[i]);
    if (!page) return page;
    trim_end(*page);
    out += *page;
    out += '\n';
  }
  return out;
}

std::expected<Bytes, std::string> Exporter::image(std::uint64_t page, std::uint8_t kind,
                                                  std::uint8_t quality, double dpi) {
  if (auto ok = check_page(page); !ok) return std::unexpected(ok.error());
  dpi = std::clamp(std::isnan(dpi) ? min_export_dpi : dpi, min_export_dpi, max_export_dpi);
  folvex_render::raster::RenderRequest request;
  request.page = page;
  request.scale = static_cast<float>(dpi / 72.0);
  folvex_render::raster::RenderedPage rendered;
  try {
    rendered = renderer_.render(request);
  } catch (...) { // the renderer hands crashes of image renders to its caller
    return std::unexpected(fmt::format("page {}: drawing failed unexpectedly ({})", page + 1,
                                       folvex_render::raster::panic_message(std::current_exception())));
  }
  if (rendered.error)
    return std::unexpected(fmt::format("page {}: {}", page + 1, *rendered.error));
  const std::span<const std::uint8_t> rgba(
      reinterpret_cast<const std::uint8_t *>(rendered.pixels.data()), rendered.pixels.size() * 4);
  // The file says the resolution the page was drawn at: the chosen one, or less when the page
  // was too large to draw at it.
  double ppi = dpi;
  if (page < page_sizes_.size() && page_sizes_[page].first >= 1)
    ppi = std::min(dpi, rendered.width * 72.0 / page_sizes_[page].first);
  switch (kind) {
  case Png:
    return encode_png(rendered.width, rendered.height, rgba, ppi);
  case Jpeg:
    return encode_jpeg(rendered.width, rendered.height, rgba, quality, ppi);
  default:
    return encode_tiff(rendered.width, rendered.height, rgba, ppi);
  }
}

} // namespace folvex_engine::export_

namespace folvex_engine {

export_::ExportSource Document::export_source() const {
  export_::ExportSource source;
  source.page_sizes.reserve(info.pages.size());
  for (const auto &page : info.pages) source.page_sizes.emplace_back(page.view_width, page.view_height);
  source.render = render;
  source.bytes = display_bytes;
  source.page_count = info.pages.size();
  source.password = password;
  return source;
}

} // namespace folvex_engine
