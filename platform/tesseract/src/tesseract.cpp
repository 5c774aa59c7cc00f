// Tesseract behind our own types: a legacy-engine instance for orientation and an LSTM instance
// for the text, each loaded from a folder and a file stem as Tesseract wants its models.
#include "folvex/platform/tesseract.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <leptonica/allheaders.h>

#include <fmt/format.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace folvex_platform::tesseract {

namespace {

namespace tess = ::tesseract;

// Tesseract refuses wider or taller images (its coordinates are 16-bit).
constexpr std::uint32_t max_side = 32767;
// Pictures whose shorter side reaches this are halved for the orientation detection.
constexpr std::uint32_t osd_halving_side = 1200;
// A reading of a picture turned by a guess of the orientation that the engine is at least this
// sure of (mean word confidence, 0 to 100) is kept: a picture read the wrong way up gives
// words of about 40, the right way about 95.
constexpr int trusted_guess_confidence = 70;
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
template <typename T>
void turn_box(T& left, T& top, T& right, T& bottom, T W, T H, int quarters) {
  const T l = left, t = top, r = right, b = bottom;
  if (quarters == 1) left = t, right = b, top = H - r, bottom = H - l;
  if (quarters == 2) left = W - r, right = W - l, top = H - b, bottom = H - t;
  if (quarters == 3) left = W - b, right = W - t, top = l, bottom = r;
}

void turn_back(Symbol& s, std::uint32_t w, std::uint32_t h, int quarters) {
  turn_box(s.left, s.top, s.right, s.bottom, static_cast<std::int32_t>(w),
           static_cast<std::int32_t>(h), quarters);
  turn_box(s.line_left, s.line_top, s.line_right, s.line_bottom, static_cast<float>(w),
           static_cast<float>(h), quarters);
}

// A text line's baseline (through two points, y downwards) and height in the upright image.
struct Row {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float height = 0;
  float baseline_at(float x) const {
    return x2 == x1 ? (y1 + y2) / 2 : y1 + (y2 - y1) * (x - x1) / (x2 - x1);
  }
};

std::optional<Row> row_of(const tess::ResultIterator& it) {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!it.Baseline(tess::RIL_TEXTLINE, &x1, &y1, &x2, &y2))
    return std::nullopt;
  float height = 0, descenders = 0, ascenders = 0;
  it.RowAttributes(&height, &descenders, &ascenders);
  // A baseline steeper than one in two is no line of text read across.
  if (!(height > 0) || std::abs(y2 - y1) * 2 > std::abs(x2 - x1))
    return std::nullopt;
  return Row{float(x1), float(y1), float(x2), float(y2), height};
}

// The symbol's extent along its line across the line's band (in the upright image).
void on_line(Symbol& s, const std::optional<Row>& row, float below_baseline) {
  s.line_left = float(s.left), s.line_right = float(s.right);
  s.line_top = float(s.top), s.line_bottom = float(s.bottom);
  if (!row)
    return;
  const float base = row->baseline_at((s.line_left + s.line_right) / 2);
  s.line_bottom = base + below_baseline * row->height;
  s.line_top = s.line_bottom - row->height;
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

// How the detection says the picture stands: clockwise quarter turns to upright, and whether it
// is sure of them (its margin over the next orientation clears the engine's own minimum).
struct Upright {
  int quarters = 0;
  bool sure = false;
};

struct Reading {
  std::vector<TextLine> lines;
  int confidence = 0;
};

}  // namespace

struct Engines::State {
  tess::TessBaseAPI detection;
  tess::TessBaseAPI recognition;

  // Clockwise quarter turns that make the page upright, as the detection reads the picture,
  // and whether it is sure. The orientation reads as well from a grey picture at half the size
  // once the page is finer than about 150 dpi, and takes a fraction of the time.
  Upright upright_turns(const std::uint8_t* px, std::uint32_t w, std::uint32_t h,
                        std::uint32_t ch, std::uint32_t dpi) {
    const std::uint32_t step = std::min(w, h) >= osd_halving_side ? 2 : 1;
    const std::uint32_t gw = w / step, gh = h / step;
    // A picture that carries the resolution: the orientation detection reads it from the
    // picture, not from the engine's setting.
    Pix* pix = pixCreate(static_cast<l_int32>(gw), static_cast<l_int32>(gh), 8);
    if (!pix)
      return {};
    l_uint32* const rows = pixGetData(pix);
    const l_int32 wpl = pixGetWpl(pix);
    for (std::uint32_t y = 0; y < gh; ++y) {
      l_uint32* row = rows + std::size_t(y) * wpl;
      for (std::uint32_t x = 0; x < gw; ++x) {
        const std::uint8_t* p = px + (std::size_t(y) * step * w + std::size_t(x) * step) * ch;
        SET_DATA_BYTE(row, x,
                      ch >= 3 ? (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8 : p[0]);
      }
    }
    if (dpi > 0) {
      const auto res = static_cast<l_int32>(std::max<std::uint32_t>(dpi / step, 1));
      pixSetResolution(pix, res, res);
    }
    detection.SetImage(pix);
    pixDestroy(&pix);  // the engine keeps its own copy
    int degrees = 0;
    float confidence = 0, script_confidence = 0;
    const char* script = nullptr;
    const bool found =
        detection.DetectOrientationScript(&degrees, &confidence, &script, &script_confidence);
    double margin = 7.0;
    detection.GetDoubleVariable("min_orientation_margin", &margin);
    detection.Clear();
    if (!found || !(confidence > 0))
      return {};
    // The detected rotation is how far the page was turned clockwise from upright.
    return {(4 - ((degrees % 360 + 360) % 360) / 90) % 4, confidence > margin};
  }

  // The lines read from the picture turned upright by `quarters`, their boxes in the given
  // picture's pixels, and the engine's mean confidence in the words (0 to 100).
  std::expected<Reading, std::string> read(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t channels,
                                           std::uint32_t dpi, int quarters, float below_baseline) {
    std::vector<std::uint8_t> upright;
    std::uint32_t uw = width, uh = height;
    const std::uint8_t* data = pixels.data();
    if (quarters != 0) {
      upright = turned(pixels, width, height, channels, quarters);
      data = upright.data();
      if (quarters % 2)
        std::swap(uw, uh);
    }
    recognition.SetImage(data, static_cast<int>(uw), static_cast<int>(uh),
                         static_cast<int>(channels), static_cast<int>(uw * channels));
    if (dpi > 0)
      recognition.SetSourceResolution(static_cast<int>(dpi));
    if (recognition.Recognize(nullptr) != 0) {
      recognition.Clear();
      return std::unexpected(std::string("the engine could not read the image"));
    }
    Reading reading;
    reading.confidence = recognition.MeanTextConf();
    std::vector<TextLine>& lines = reading.lines;
    std::unique_ptr<tess::ResultIterator> it(recognition.GetIterator());
    if (it && !it->Empty(tess::RIL_SYMBOL)) {
      std::optional<Row> row;
      do {
        if (it->IsAtBeginningOf(tess::RIL_TEXTLINE) || lines.empty()) {
          lines.emplace_back().turn = static_cast<std::uint8_t>((4 - quarters) % 4);
          row = row_of(*it);
        } else if (it->IsAtBeginningOf(tess::RIL_WORD)) {
          lines.back().symbols.push_back(Symbol{" "});
        }
        Symbol sym{take_text(it->GetUTF8Text(tess::RIL_SYMBOL))};
        it->BoundingBox(tess::RIL_SYMBOL, &sym.left, &sym.top, &sym.right, &sym.bottom);
        on_line(sym, row, below_baseline);
        if (quarters != 0)
          turn_back(sym, width, height, quarters);
        lines.back().symbols.push_back(std::move(sym));
      } while (it->Next(tess::RIL_SYMBOL));
    }
    it.reset();
    recognition.Clear();
    return reading;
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
    std::uint32_t channels, std::uint32_t dpi, float below_baseline) {
  if (width == 0 || height == 0 || (channels != 1 && channels != 3 && channels != 4) ||
      pixels.size() != std::size_t(width) * height * channels)
    return std::unexpected(std::string("the image does not match its size"));
  if (width > max_side || height > max_side)
    return std::unexpected(fmt::format("the image is larger than {} pixels a side", max_side));
  const SerialTeams serial;
  State& s = *state_;
  const Upright upright = s.upright_turns(pixels.data(), width, height, channels, dpi);
  if (upright.quarters == 0 || upright.sure) {
    auto reading = s.read(pixels, width, height, channels, dpi, upright.quarters, below_baseline);
    if (!reading)
      return std::unexpected(std::move(reading.error()));
    return std::move(reading->lines);
  }
  // A page of a few lines gives the detection too little to be sure of, though its guess is
  // mostly right: the picture is read turned as it guesses, and read again as it stands only
  // when that reads poorly, the better of the two kept. As it stands the engine reads the
  // lines of a sideways picture down the page, but gives their characters no usable boxes.
  auto guessed = s.read(pixels, width, height, channels, dpi, upright.quarters, below_baseline);
  if (!guessed)
    return std::unexpected(std::move(guessed.error()));
  if (guessed->confidence >= trusted_guess_confidence)
    return std::move(guessed->lines);
  auto standing = s.read(pixels, width, height, channels, dpi, 0, below_baseline);
  if (!standing)
    return std::unexpected(std::move(standing.error()));
  return std::move(standing->confidence >= guessed->confidence ? standing->lines : guessed->lines);
}

}  // namespace folvex_platform::tesseract
