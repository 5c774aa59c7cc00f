#pragma once
// Text recognition jobs: the chosen pages of a document copied out on the UI thread, rendered
// and recognised on any thread, and their words placed in page space for the invisible text
// layer. The recognition engine with its models is loaded once per process and shared.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/ocr/ocr.h"
#include "folvex/ocr/text_layer.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/raster/raster.h"

namespace folvex_engine::ocr {

// Rendering bounds: finer than 600 dpi reads no better; below 72 dpi the words are too small.
constexpr float max_dpi = 600;
constexpr float min_dpi = 72;
// Tesseract reads no image wider or taller than this.
constexpr double max_side_pixels = 32767;

// The process's recognition engine, loaded by the first call (a failed load is not kept, so the
// next call tries again); the failure is the user's message.
std::expected<std::shared_ptr<const folvex_ocr::Ocr>, std::string> engine();

struct OcrSettings {
  std::string language;  // kept with the job for the caller; the run does not read it
  float dpi = 300;
  bool skip_pages_with_text = true;
};

// The note of a page whose words were recognised but none could be laid on the page.
inline constexpr std::string_view unplaced_note = "the recognised words could not be placed";

// One page visited by a run.
struct OcrPage {
  // The words the text layer writes, and only those, so that every count made of them is the
  // count a reader of the saved file finds.
  std::vector<folvex_ocr::PlacedWord> words;
  std::optional<std::string> note;  // why the page was not recognised
  bool had_text = false;            // the note is "the page already contains text"
  bool unplaced = false;            // the note is `unplaced_note`
  std::size_t page = 0;
};

// The progress callback: (pages handled so far, pages chosen) → go on.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

struct OcrJob {
  std::vector<folvex_render::inspect::PageInfo> pages;
  // The finest pixels per point of the images on each chosen page; none elsewhere.
  std::vector<std::optional<float>> source_resolution;
  std::vector<std::size_t> chosen;
  OcrSettings settings;
  std::optional<std::string> password;
  folvex_cos::bytes::SharedBuffer bytes;

  // Renders and recognises the chosen pages with the renderer (over the job's bytes).
  std::vector<OcrPage> run(const folvex_ocr::Ocr& engine, folvex_render::raster::PageRenderer& renderer,
                           const Progress& progress) const;
  // The same with a renderer of its own over the job's bytes and password.
  std::vector<OcrPage> run(const folvex_ocr::Ocr& engine, const Progress& progress) const;
  // The pixels per point the page is rendered at for recognition.
  float render_scale(std::size_t page) const;
};

// A word's pixel box (left, top, right, bottom in an image `image_width` pixels wide of the whole
// page as displayed) in the page's user space, turned with the page, and with the text's own
// quarter turn in the image (Line::turn), so that a word standing sideways runs along its box.
folvex_ocr::PlacedWord place_word(const folvex_ocr::Word& word, std::uint32_t image_width,
                                  const folvex_render::inspect::PageInfo& page,
                                  std::uint8_t turn = 0);

// Tests: a change made to every page's recognised lines before their words are placed (none:
// the lines as the engine read them), so that a test can give words boxes no page can hold.
using RecognizedHook = void (*)(std::vector<folvex_ocr::Line> &lines);
void set_recognized_hook_for_testing(RecognizedHook hook);

// The largest pixels per point of the placed images of at least 2 × 2 pixels; none without.
std::optional<float> source_resolution(const folvex_cos::document::Document& doc, std::uint64_t page);

}  // namespace folvex_engine::ocr
