#pragma once
// Text recognition over page images: finding the two model files, loading them into the engine
// and reading an image as lines of words with their pixel boxes. Nothing here renders or writes
// PDF. A loaded `Ocr` does not change and may be shared by every thread that recognises text.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_ocr {

// The model files' extension (the engine's own format).
inline constexpr std::string_view model_extension = ".traineddata";

// The 96 characters the recognition model reads, in class order (space first), as UTF-8.
const std::string& alphabet();

class OcrError {
 public:
  enum class Kind : std::uint8_t { NotInstalled, Load, Recognition, EmptyImage };
  static OcrError not_installed() { return {Kind::NotInstalled, {}, {}}; }
  static OcrError load(std::string what, std::string message) {
    return {Kind::Load, std::move(what), std::move(message)};
  }
  static OcrError recognition(std::string message) {
    return {Kind::Recognition, {}, std::move(message)};
  }
  static OcrError empty_image() { return {Kind::EmptyImage, {}, {}}; }
  Kind kind() const { return kind_; }
  // The user's message.
  std::string message() const;

 private:
  OcrError(Kind kind, std::string what, std::string message)
      : kind_(kind), what_(std::move(what)), message_(std::move(message)) {}
  Kind kind_;
  std::string what_;
  std::string message_;
};

// The paths of the two model files.
struct Models {
  std::filesystem::path detection;    // "text-detection" + extension: finds the words
  std::filesystem::path recognition;  // "text-recognition" + extension: reads a line's characters

  // FOLVEX_MODELS, the folders beside the executable, then the build's own folder.
  static std::vector<std::filesystem::path> search_dirs();
  // "models", "../Resources/models" and "../share/folvex/models" in the folder.
  static std::vector<std::filesystem::path> dirs_beside_exe(const std::filesystem::path& exe_dir);
  // The folder's two model files when both are regular files (links followed).
  static std::optional<Models> in_dir(const std::filesystem::path& dir);
  // The first folder in search order that holds both.
  static std::optional<Models> find();
  // Tests: the folders searched instead of the usual ones (none: the usual ones again), so that
  // a test in a build tree, whose own folder always holds the models, can have them missing.
  static void set_search_dirs_for_testing(std::optional<std::vector<std::filesystem::path>> dirs);
  bool operator==(const Models&) const = default;
};

// A box in image pixels, y downwards.
struct PixelBox {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PixelBox&) const = default;
};

struct Word {
  std::string text;
  float left = 0, top = 0, right = 0, bottom = 0;  // image pixels, y downwards
  // The word's own extent along its line across the whole band of the line, the band placed on
  // the line's baseline (see `Ocr::recognize`): where the word's text is laid, so that the
  // words of one line share one baseline and one size whatever their ascenders and descenders.
  PixelBox on_line;
  bool operator==(const Word&) const = default;
};

struct Line {
  std::vector<Word> words;  // reading order; never empty
  // Quarter turns clockwise that the text stands at in the image (the page was turned upright
  // to be read): 1 reads down the image, 2 upside down, 3 up it. The boxes are the image's.
  std::uint8_t turn = 0;
  bool operator==(const Line&) const = default;
};

// One recognised character with its box, as the engine gives a line's characters ("" or a
// space between words, whatever its box).
struct Char {
  std::string text;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  PixelBox on_line;  // its extent along the line across the line's band
};
// The engine's lines of characters as words: cut at spaces, empty and blank words dropped,
// lines left without words dropped.
std::vector<Line> group_lines(const std::vector<std::vector<Char>>& lines);

class Ocr {
 public:
  static std::expected<Ocr, OcrError> load(const Models& models);
  static std::expected<Ocr, OcrError> find();

  // Pixels of width × height with 1, 3 or 4 channels (RGBA has its alpha dropped), of a
  // picture of `dpi` dots per inch. Each word's `on_line` band is the line's height, set on
  // the line's baseline as the invisible text layer's face stands on it (`baseline_em` of
  // `box_height_em` under the baseline).
  std::expected<std::vector<Line>, OcrError> recognize(std::span<const std::uint8_t> pixels,
                                                       std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t dpi) const;
  const Models& models() const;

  struct Pool;

 private:
  explicit Ocr(std::shared_ptr<Pool> pool) : pool_(std::move(pool)) {}
  std::shared_ptr<Pool> pool_;
};

}  // namespace folvex_ocr
