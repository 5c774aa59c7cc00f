#pragma once
// The text-recognition engine reached through one loaded pair of engine instances: a detection
// instance that finds the page's orientation and a recognition instance that reads the text.
// A pair serves one call at a time; callers keep one per thread (or lend them from a pool).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace folvex_platform::tesseract {

// One recognised character (a word's end is followed by a " " symbol with an empty box) with
// its rectangle in the given image's pixels, y growing downwards.
struct Symbol {
  std::string text;  // UTF-8
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  // The symbol's extent along its line across the whole height of the line: its own edges
  // along the line and, across it, the line's band as the engine measured the row (from its
  // baseline and its height), placed so that `below_baseline` of the band lies under the
  // baseline. The symbol's own box when the engine gave no baseline.
  float line_left = 0, line_top = 0, line_right = 0, line_bottom = 0;
};
// The characters of one text line in reading order.
struct TextLine {
  std::vector<Symbol> symbols;
  // Quarter turns clockwise that the text stands at in the given image: 1 reads down it, 2
  // upside down, 3 up it.
  std::uint8_t turn = 0;
};

class Engines {
 public:
  ~Engines();
  Engines(const Engines&) = delete;
  Engines& operator=(const Engines&) = delete;

  // Loads the detection model and the recognition model (each a "<stem>.traineddata" file);
  // `characters` (UTF-8) are the only ones the recognition may answer. The error names the
  // file that could not be loaded: {path, reason}.
  struct LoadError {
    std::filesystem::path path;
    std::string reason;
  };
  static std::expected<std::unique_ptr<Engines>, LoadError> load(
      const std::filesystem::path& detection, const std::filesystem::path& recognition,
      const std::string& characters);

  // Recognises interleaved pixels (1, 3 or 4 channels, rows top to bottom) of a picture of
  // `dpi` dots per inch (0: not known, the engine guesses). A page standing at a quarter or half
  // turn is turned upright first when the detection is sure enough, or when it only guesses and
  // the page reads well so turned (else the better of that and the page as it stands); the
  // boxes are in the given image's pixels either way. `below_baseline` is the share of a line's band under its baseline (see
  // Symbol). The error is the engine's message.
  std::expected<std::vector<TextLine>, std::string> recognize(std::span<const std::uint8_t> pixels,
                                                              std::uint32_t width,
                                                              std::uint32_t height,
                                                              std::uint32_t channels,
                                                              std::uint32_t dpi,
                                                              float below_baseline);

  struct State;

 private:
  explicit Engines(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace folvex_platform::tesseract
