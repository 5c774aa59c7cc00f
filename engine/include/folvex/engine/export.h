#pragma once
// Pages as files: the three page-image encoders, and the export job that renders pages to
// images or text on its own thread from shared, read-only bytes.
// (The namespace is export_ because export is a reserved word.)
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/create/extract.h"
#include "folvex/render/raster/raster.h"

namespace folvex_engine::export_ {

using Bytes = std::vector<std::uint8_t>;

// The renderer's pixels (RGBA, premultiplied alpha, rows from the top) as files; failures are
// the codec's message. PNG keeps straight alpha; JPEG and TIFF lay the picture over white.
// A given resolution (pixels per inch) is written into the file: PNG's pHYs, the JFIF density,
// TIFF's XResolution and YResolution in inches.
std::expected<Bytes, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba,
                                             std::optional<double> ppi = std::nullopt);
// Quality 0 is taken as 1 and anything above 100 as 100.
std::expected<Bytes, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgba,
                                              std::uint8_t quality,
                                              std::optional<double> ppi = std::nullopt);
std::expected<Bytes, std::string> encode_tiff(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgba,
                                              std::optional<double> ppi = std::nullopt);

// Premultiplied RGBA laid over white as RGB: each channel c + 255 − alpha, saturated.
Bytes over_white(std::span<const std::uint8_t> rgba);

// Dots per inch that page images are rendered at, at most and at least.
constexpr double min_export_dpi = 18;
constexpr double max_export_dpi = 1200; // beyond is no page image a user wants, and costly

// What a job needs to render one document's pages without the session: clones and shared bytes
// only, so the document may change or close meanwhile.
struct ExportSource {
  std::vector<std::pair<float, float>> page_sizes; // displayed width, height in points
  folvex_render::raster::RenderConfig render;
  folvex_cos::bytes::SharedBuffer bytes; // the display bytes
  std::size_t page_count = 0;
  std::optional<std::string> password; // the document's open password
};

// Image kinds of Exporter::image.
enum ImageKind : std::uint8_t { Png = 0, Jpeg = 1, Tiff = 2 };

// One export job's renderer; lives on the job's thread and is not shared.
class Exporter {
public:
  explicit Exporter(ExportSource source);
  // The page's text (index from 0).
  std::expected<std::string, std::string> text(std::uint64_t page);
  // The listed pages' text, a form feed between pages, each page's text trimmed at its end and
  // ended with a line feed; the first failure ends the call.
  std::expected<std::string, std::string> text_of(std::span<const std::uint64_t> pages);
  // The page as a PNG (kind 0), JPEG (1, at the quality) or TIFF (other) file at dpi clamped
  // to 18 … 1200.
  std::expected<Bytes, std::string> image(std::uint64_t page, std::uint8_t kind,
                                          std::uint8_t quality, double dpi);

  // The pictures of the listed pages as files (each once; smaller sides below min_side are
  // skipped) and those that could not be given; or the reader's message.
  std::expected<folvex_create::extract::ImageExport, std::string>
  extract_images(std::span<const std::size_t> pages, std::uint32_t min_side) const;

private:
  std::expected<void, std::string> check_page(std::uint64_t page) const;

  folvex_cos::bytes::SharedBuffer bytes_;
  std::optional<std::string> password_;
  std::vector<std::pair<float, float>> page_sizes_;
  folvex_render::raster::PageRenderer renderer_;
  std::size_t page_count_ = 0;
};

} // namespace folvex_engine::export_
