// Tesseract behind our own types: a legacy-engine instance for orientation and an LSTM instance
// for the text, each loaded from a folder and a file stem as Tesseract wants its models.
#include "folvex/platform/tesseract.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <fmt/format.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace folvex_platform::tesseract {

namespace {

namespace tess = ::tesseract;

// Tesseract refuses wider or taller images (its coordinates are 16-bit).
constexpr std::uint32_t max_side = 32767;
// Pictures whose shorter side reaches this are halved for the orientation detection.
constexpr std::uint32_t osd_halving_side = 1200;
// Init answers only -1, whatever was wrong with the file; its reasons go to standard error.
constexpr const char* unreadable_model = "not a model file the recognition engine can read";

std::expected<void, Engines::LoadError> init(tess::TessBaseAPI& api,
                                             const std::filesystem::path& file,
                                             tess::OcrEngineMode mode) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || file.extension() != ".traineddata")
    return std::unexpected(Engines::LoadError{file, unreadable_model});
  // The folder and the stem: Tesseract adds the extension itself.
  const std::string dir = file.parent_path().string() + "/";
  const std::string stem = file.stem().string();
  if (api.Init(dir.c_str(), stem.c_str(), mode) != 0)
    return std::unexpected(Engines::LoadError{file, unreadable_model});
  return {};
}

// The pixels turned clockwise by `quarters` quarter turns.
std::vector<std::uint8_t> turned(std::span<const std::uint8_t> px, std::uint32_t w,
                                 std::uint32_t h, std::uint32_t ch, int quarters) {
  std::vector<std::uint8_t> out(px.size());
  const std::uint32_t uw = quarters % 2 ? h : w;
  for (std::uint32_t uy = 0; uy < (quarters % 2 ? w : h); ++uy)
    for (std::uint32_t ux = 0; ux < uw; ++ux) {
      std::uint32_t sx = ux, sy = uy;
      if (quarters == 1) sx = uy, sy = h - 1 - ux;
      if (quarters == 2) sx = w - 1 - ux, sy = h - 1 - uy;
      if (quarters == 3) sx = w - 1 - uy, sy = ux;
      std::memcpy(&out[(std::size_t(uy) * uw + ux) * ch], &px[(std::size_t(sy) * w + sx) * ch], ch);
    }
  return out;
}

// A box in the turned image back in the given image's pixels.
void turn_back(Symbol& s, std::uint32_t w, std::uint32_t h, int quarters) {
  const std::int32_t W = static_cast<std::int32_t>(w), H = static_cast<std::int32_t>(h);
  const Symbol u = s;
  if (quarters == 1) s.left = u.top, s.right = u.bottom, s.top = H - u.right, s.bottom = H - u.left;
  if (quarters == 2) s.left = W - u.right, s.right = W - u.left, s.top = H - u.bottom, s.bottom = H - u.top;
  if (quarters == 3) s.left = W - u.bottom, s.right = W - u.top, s.top = u.left, s.bottom = u.right;
}

// One thread per recognition: callers run one engine per thread, and the teams the engine asks
// for inside each call (of a fixed size, whatever the processors) only contend for the same
// processors, spinning at their barriers. While a guard lives no parallel region its thread
// starts is active, so every one runs on that thread. The limit belongs to the calling thread
// alone (a thread started later has the default again), so it is set around each call and the
// caller's own limit put back after.
class SerialTeams {
 public:
  SerialTeams() : before_(omp_get_max_active_levels()) { omp_set_max_active_levels(0); }
  ~SerialTeams() { omp_set_max_active_levels(before_); }
  SerialTeams(const SerialTeams&) = delete;
  SerialTeams& operator=(const SerialTeams&) = delete;

 private:
  int before_;
};

std::string take_text(char* text) {
  std::string out = text ? text : "";
  delete[] text;  // Tesseract's own allocation, released as its documentation asks
  return out;
}

}  // namespace

struct Engines::State {
  tess::TessBaseAPI detection;
  tess::TessBaseAPI recognition;

  // Clockwise quarter turns that make the page upright; 0 when the detection is not sure. The
  // orientation reads as well from a grey picture at half the size once the page is finer than
  // about 150 dpi, and takes a fraction of the time.
  int upright_turns(const std::uint8_t* px, std::uint32_t w, std::uint32_t h, std::uint32_t ch) {
    const std::uint32_t step = std::min(w, h) >= osd_halving_side ? 2 : 1;
    const std::uint32_t gw = w / step, gh = h / step;
    std::vector<std::uint8_t> grey(std::size_t(gw) * gh);
    for (std::uint32_t y = 0; y < gh; ++y)
      for (std::uint32_t x = 0; x < gw; ++x) {
        const std::uint8_t* p = px + (std::size_t(y) * step * w + std::size_t(x) * step) * ch;
        grey[std::size_t(y) * gw + x] =
            ch >= 3 ? static_cast<std::uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8) : p[0];
      }
    detection.SetImage(grey.data(), static_cast<int>(gw), static_cast<int>(gh), 1,
                       static_cast<int>(gw));
    int degrees = 0;
    float confidence = 0, script_confidence = 0;
    const char* script = nullptr;
    const bool found =
        detection.DetectOrientationScript(&degrees, &confidence, &script, &script_confidence);
    double margin = 7.0;
    detection.GetDoubleVariable("min_orientation_margin", &margin);
    detection.Clear();
    if (!found || confidence <= margin)
      return 0;
    // The detected rotation is how far the page was turned clockwise from upright.
    return (4 - ((degrees % 360 + 360) % 360) / 90) % 4;
  }
};

Engines::Engines(std::unique_ptr<State> state) : state_(std::move(state)) {}
Engines::~Engines() {
  if (state_) {
    state_->detection.End();
    state_->recognition.End();
  }
}

std::expected<std::unique_ptr<Engines>, Engines::LoadError> Engines::load(
    const std::filesystem::path& detection, const std::filesystem::path& recognition,
    const std::string& characters) {
  auto state = std::make_unique<State>();
  if (auto done = init(state->detection, detection, tess::OEM_TESSERACT_ONLY); !done)
    return std::unexpected(done.error());
  if (auto done = init(state->recognition, recognition, tess::OEM_LSTM_ONLY); !done)
    return std::unexpected(done.error());
  state->recognition.SetVariable("tessedit_char_whitelist", characters.c_str());
  state->recognition.SetPageSegMode(tess::PSM_AUTO);
  return std::unique_ptr<Engines>(new Engines(std::move(state)));
}

std::expected<std::vector<TextLine>, std::string> Engines::recognize(
    std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
    std::uint32_t channels) {
  if (width == 0 || height == 0 || (channels != 1 && channels != 3 && channels != 4) ||
      pixels.size() != std::size_t(width) * height * channels)
    return std::unexpected(std::string("the image does not match its size"));
  if (width > max_side || height > max_side)
    return std::unexpected(fmt::format("the image is larger than {} pixels a side", max_side));
  const SerialTeams serial;
  State& s = *state_;
  const int quarters = s.upright_turns(pixels.data(), width, height, channels);
  std::vector<std::uint8_t> upright;
  std::uint32_t uw = width, uh = height;
  const std::uint8_t* data = pixels.data();
  if (quarters != 0) {
    upright = turned(pixels, width, height, channels, quarters);
    data = upright.data();
    if (quarters % 2)
      std::swap(uw, uh);
  }
  s.recognition.SetImage(data, static_cast<int>(uw), static_cast<int>(uh),
                         static_cast<int>(channels), static_cast<int>(uw * channels));
  if (s.recognition.Recognize(nullptr) != 0) {
    s.recognition.Clear();
    return std::unexpected(std::string("the engine could not read the image"));
  }
  std::vector<TextLine> lines;
  std::unique_ptr<tess::ResultIterator> it(s.recognition.GetIterator());
  if (it && !it->Empty(tess::RIL_SYMBOL)) {
    do {
      if (it->IsAtBeginningOf(tess::RIL_TEXTLINE) || lines.empty())
        lines.emplace_back().turn = static_cast<std::uint8_t>((4 - quarters) % 4);
      else if (it->IsAtBeginningOf(tess::RIL_WORD))
        lines.back().symbols.push_back(Symbol{" "});
      Symbol sym{take_text(it->GetUTF8Text(tess::RIL_SYMBOL))};
      it->BoundingBox(tess::RIL_SYMBOL, &sym.left, &sym.top, &sym.right, &sym.bottom);
      if (quarters != 0)
        turn_back(sym, width, height, quarters);
      lines.back().symbols.push_back(std::move(sym));
    } while (it->Next(tess::RIL_SYMBOL));
  }
  it.reset();
  s.recognition.Clear();
  return lines;
}

}  // namespace folvex_platform::tesseract
