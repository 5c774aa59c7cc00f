#pragma once
// The page interpreter and rasteriser: parsing display bytes, page geometry, recording a page's
// drawing once and replaying it into RGBA buffers or a glyph receiver on any thread.
#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::mupdf {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// left, bottom, right, top with left <= right and bottom <= top.
struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
};

struct PageGeometry {
  Box media_box;
  Box crop_box;
  float user_unit = 1.0f;
  int rotation = 0;  // 0, 90, 180 or 270
};

// An optional-content group forced on or off.
struct LayerOverride {
  std::int32_t object = 0;
  std::int32_t generation = 0;
  bool visible = true;
};

// An object a page needs that the display bytes lack, in PDF syntax: the dictionary (of a stream,
// when `stream` holds its raw data). An added object gets a number of the interpreter's own, and
// references to it inside the others follow.
struct ObjectUpdate {
  std::uint32_t num = 0;
  std::uint16_t gen = 0;
  bool added = false;
  std::string dict;
  std::optional<std::vector<std::uint8_t>> stream;
};
// The updates of the page object `page_object`, asked for once per parse just before the page is
// first drawn (comments' generated appearances), by each of the document's parses (below) that
// draws it. Called by one thread at a time.
using PageUpdates = std::function<std::vector<ObjectUpdate>(std::uint32_t page_object)>;

struct ParseOptions {
  std::string password;
  std::shared_ptr<const PageUpdates> page_updates;
  std::vector<LayerOverride> layers;
  bool hide_comments = false;  // only links and widgets are drawn
};

// What a run of the interpreter reports back and how it is stopped.
struct RunControl {
  const std::atomic<bool>* cancel = nullptr;  // set: the run stops as soon as it can
  bool truncated = false;  // the content limit stopped the run early, or an image too large to
                           // decode was left out
  bool tree_loop = false;        // the page's /Parent chain loops; inherited look-ups stopped
  bool refused_content = false;  // a content stream behind an image-only filter was skipped
  // When set, the run stops at the first operation after this moment and fails: a page that
  // draws on the caller's own thread must not hold it past its time.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  bool timed_out = false;  // the deadline stopped the run
};

// Drawing operations a page may issue per stage (content, each annotation) before it is cut off.
constexpr std::uint64_t default_operation_limit = 4'000'000;
// Lets tests make the content limit small; 0 restores the default.
void set_operation_limit(std::uint64_t limit);

// What the glyphs of one span of text share: its font's kind and its matrices.
struct PaintedSpan {
  bool type3 = false;
  bool vertical = false;  // a Type 0 font writing vertically
  // A Type 3 font's vertical extent in thousandths of an em, estimated from its advances, when
  // they are usable; both 0 otherwise and for every other font.
  double type3_descent = 0, type3_ascent = 0;
  Matrix transform;  // current transform into view coordinates
  // Glyph space (thousandths of an em) into current user space, less the glyph's own origin:
  // e and f are 0, each glyph's x and y take their place.
  Matrix glyph_transform;
};

// One glyph as painted, with the font facts that its advance needs.
struct PaintedGlyph {
  // Empty: the font has no Unicode mapping for it. Valid only during the sink's call.
  std::u32string_view text;
  // The glyph reads as part of the one painted before it, which carries the text of both
  // (marked content with replacement text); `text` is empty.
  bool continues = false;
  double x = 0, y = 0;  // the glyph's origin in current user space
  double advance = 0;   // font advance for the glyph in thousandths of an em; <= 0 when none
  // Width of the glyph outline's bounding box in thousandths of an em, looked up only for an
  // outline glyph whose advance is not a positive number; 0 otherwise and when there is none.
  double outline_width = 0;
  // The width the document gives the glyph (what the pen moves by, before character and word
  // spacing) in thousandths of an em, when the font carries the document's widths; 0 otherwise.
  // Codes drawing one glyph of the face share the widest of their widths. It exceeds `advance`
  // where a face drawn in the font's place has narrower glyphs.
  double document_width = 0;
};

// Receives replayed glyphs: a span's shared facts, then its glyphs, a run of them at a time. A
// span whose facts are those of the span before, bit for bit, is not announced again.
class GlyphSink {
 public:
  virtual void begin_span(const PaintedSpan& span) = 0;
  // The next glyphs of the current span, in painting order.
  virtual void draw_glyphs(std::span<const PaintedGlyph> glyphs) = 0;

 protected:
  ~GlyphSink() = default;
};

// A page's drawing recorded once; replayed by many threads at once.
class DisplayList;

// The built-in faces for non-embedded CID fonts, one font file whose faces are chosen by the
// font's character collection. For Adobe-Japan1 the rule answers from the font's name
// (lower-cased) and its Serif flag whether the face is used; the other collections use theirs
// whenever the file has one. Otherwise the default face answers.
using FaceRule = bool (*)(std::string_view lower_name, bool serif);
struct CjkFaces {
  std::span<const std::uint8_t> file;
  // Face index in the file per collection; -1: the file has no face for it.
  int japan1 = 0, gb1 = -1, cns1 = -1, korea1 = -1;
};
void set_cjk_fallback(const CjkFaces& faces, FaceRule rule);

// A parsed document; any number of threads may call it at once. Each call works inside one
// parse of the bytes that no other thread uses meanwhile: when every parse is busy, a thread
// makes another (up to one per processor, one alone for a file that needed repair), so that
// pages are interpreted side by side.
class Document {
 public:
  // Nothing when the bytes hold no usable document or the password does not open them.
  static std::shared_ptr<Document> parse(Bytes bytes, const ParseOptions& options);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::size_t page_count() const { return page_count_; }
  // The version of the file's header as the interpreter reads it, major times 10 plus minor.
  int version() const;
  std::optional<PageGeometry> geometry(std::size_t page);
  // The page's content, then its annotations' appearances (links included) in page order, in
  // view coordinates at scale 1. Nothing when the page cannot be loaded or the run was cancelled.
  // When `geometry` is given, it also receives what geometry(page) reports, when the page loads
  // (left as it is otherwise).
  std::shared_ptr<const DisplayList> record(std::size_t page, RunControl& control,
                                            std::optional<PageGeometry>* geometry = nullptr);

  struct Impl;

 private:
  explicit Document(std::unique_ptr<Impl> impl, std::size_t pages);
  std::unique_ptr<Impl> impl_;
  std::size_t page_count_ = 0;
};

// Draws the list at `scale` into an RGBA buffer of width × height whose top-left pixel is
// (x, y) of the whole page at that scale, over opaque white. False when cancelled or failed.
bool rasterise(const DisplayList& list, float scale, std::uint32_t x, std::uint32_t y,
               std::uint32_t width, std::uint32_t height, std::span<std::uint32_t> pixels,
               RunControl& control);

// Replays the list's text into `sink`: each span's facts, then its glyphs in painting order
// (fill-and-stroke text twice, clip-only and pattern-filled text once, as the clip it is sent as).
void run_glyphs(const DisplayList& list, GlyphSink& sink);

}  // namespace folvex_platform::mupdf
