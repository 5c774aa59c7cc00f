// Loading the models and recognising an image. The engine serves one call at a time, so a
// loaded `Ocr` keeps a pool of engine instances and lends one to each call, loading another when
// every one is lent: the models on disk are read again then, which the first load proved good.
#include <mutex>

#include "folvex/ocr/ocr.h"
#include "folvex/ocr/text_layer.h"
#include "folvex/platform/tesseract.h"

namespace folvex_ocr {

namespace tess = folvex_platform::tesseract;

struct Ocr::Pool {
  Models models;
  // The alphabet, space included: without it in the list the engine reads no word breaks and
  // gives each line as one word.
  std::string characters;
  std::mutex lock;         // guards `idle`
  std::vector<std::unique_ptr<tess::Engines>> idle;

  std::expected<std::unique_ptr<tess::Engines>, OcrError> open() const {
    auto loaded = tess::Engines::load(models.detection, models.recognition, characters);
    if (!loaded)
      return std::unexpected(OcrError::load(loaded.error().path.string(), loaded.error().reason));
    return std::move(*loaded);
  }
  std::expected<std::unique_ptr<tess::Engines>, OcrError> borrow() {
    {
      std::lock_guard guard(lock);
      if (!idle.empty()) {
        auto engines = std::move(idle.back());
        idle.pop_back();
        return engines;
      }
    }
    return open();  // outside the lock: a load takes a second or two
  }
  void give_back(std::unique_ptr<tess::Engines> engines) {
    std::lock_guard guard(lock);
    idle.push_back(std::move(engines));
  }
};

std::expected<Ocr, OcrError> Ocr::load(const Models& models) {
  auto pool = std::make_shared<Pool>();
  pool->models = models;
  pool->characters = alphabet();
  auto first = pool->open();
  if (!first)
    return std::unexpected(first.error());
  pool->idle.push_back(std::move(*first));
  return Ocr(std::move(pool));
}

std::expected<Ocr, OcrError> Ocr::find() {
  const auto models = Models::find();
  if (!models)
    return std::unexpected(OcrError::not_installed());
  return load(*models);
}

const Models& Ocr::models() const { return pool_->models; }

std::expected<std::vector<Line>, OcrError> Ocr::recognize(std::span<const std::uint8_t> pixels,
                                                          std::uint32_t width,
                                                          std::uint32_t height,
                                                          std::uint32_t dpi) const {
  if (pixels.empty() || width == 0 || height == 0)
    return std::unexpected(OcrError::empty_image());
  const std::uint64_t area = std::uint64_t(width) * height;
  std::vector<std::uint8_t> rgb;
  if (pixels.size() == area * 4) {
    rgb.resize(area * 3);
    for (std::uint64_t i = 0; i < area; ++i) {
      rgb[i * 3] = pixels[i * 4];
      rgb[i * 3 + 1] = pixels[i * 4 + 1];
      rgb[i * 3 + 2] = pixels[i * 4 + 2];
    }
    pixels = rgb;
  }
  if (pixels.size() % area != 0)
    return std::unexpected(
        OcrError::recognition("data length is not a multiple of `width * height`"));
  const std::uint64_t channels = pixels.size() / area;
  if (channels != 1 && channels != 3 && channels != 4)
    return std::unexpected(OcrError::recognition("channel count is not 1, 3 or 4"));

  auto engines = pool_->borrow();
  if (!engines)
    return std::unexpected(engines.error());
  auto read = (*engines)->recognize(pixels, width, height, static_cast<std::uint32_t>(channels),
                                    dpi, static_cast<float>(baseline_em / box_height_em));
  pool_->give_back(std::move(*engines));
  if (!read)
    return std::unexpected(OcrError::recognition(read.error()));

  std::vector<std::vector<Char>> lines;
  lines.reserve(read->size());
  for (auto& line : *read) {
    auto& chars = lines.emplace_back();
    chars.reserve(line.symbols.size());
    for (auto& s : line.symbols)
      chars.push_back(Char{std::move(s.text), s.left, s.top, s.right, s.bottom,
                           {s.line_left, s.line_top, s.line_right, s.line_bottom}});
  }
  std::vector<Line> grouped;
  // Lines left without words are dropped, so the turn goes with each line before grouping.
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (auto& line : group_lines({std::move(lines[i])})) {
      line.turn = (*read)[i].turn;
      grouped.push_back(std::move(line));
    }
  return grouped;
}

}  // namespace folvex_ocr
