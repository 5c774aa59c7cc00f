#pragma once
// The state of one run of the content interpreter and the handlers its operator loop calls:
// paths (walk_paths.cpp), text (text_removal.cpp) and XObjects (walk_xobjects.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/redact/interp.h"
#include "quad_cover.h"

namespace folvex_redact::interp::detail {

using folvex_content::Op;
using folvex_cos::object::Object;

// A number as redaction writes it: an integer when integral and below 10^15 in magnitude,
// otherwise a real rounded to four decimals.
Object number(double value);

// Whether one mark holds the whole of what is painted: its rectangle holds the box, and when the
// mark is turned, its own area holds the painting's corners too.
bool held_whole(const Scope &scope, const Rect &box, const std::array<Corner, 4> &corners);

// Whether the two rectangles share an area (touching edges do not count).
bool overlaps(const Rect &a, const Rect &b);
bool overlaps_any(std::span<const Rect> rects, const Rect &box);

Rect from_content(const folvex_content::Rect &r);
folvex_content::Rect to_content(const Rect &r);

// Path construction held back until its painting operator decides what becomes of it. A path
// may run on into the next stream: each operator remembers the stream it came from.
struct PendingPath {
  std::vector<Op> ops;
  std::vector<std::size_t> homes;
  Rect box{};
  bool has_points = false;
  bool clip = false;
};

// A marked-content section opened in the output: where its "BDC" stands and whether glyphs or
// pictures were removed inside it.
struct OpenSection {
  std::size_t stream = 0;
  std::size_t index = 0; // in that stream's output; no "BDC" there for a "BMC"
  bool is_bdc = false;
  bool lost = false;
};

struct Walk {
  folvex_cos::document::Document &doc;
  Scope &scope;
  const Dict &resources;
  Rewrite result{};

  Dict fonts{};       // the resources' Font entries
  Dict xobjects{};    // the resources' XObject entries, with the copies added in this run
  Dict properties{};  // the resources' Properties entries
  Dict ext_gstates{}; // the resources' ExtGState entries
  // Copies named at this level, so that a reused copy keeps one name here.
  std::unordered_map<ObjRef, std::string> copy_names{};

  Gs gs{};
  std::vector<Gs> saved{};
  Matrix tm{};
  Matrix tlm{};
  PendingPath path{};
  std::vector<OpenSection> sections{};

  std::vector<std::vector<Op>> out{}; // per stream
  std::vector<bool> changed{};        // per stream
  std::size_t current = 0;            // the stream the operator being handled belongs to

  void emit(Op op) { out[current].push_back(std::move(op)); }
  void mark_changed() { changed[current] = true; }
  // Glyphs or pictures were removed: the open marked-content sections lose their alternates.
  void lost_content();
};

// Paths: true when the operator was a path operator and was taken care of.
bool handle_path(Walk &walk, const Op &op);
void flush_path(Walk &walk);
void handle_shading(Walk &walk, const Op &op);
void handle_inline_image(Walk &walk, const Op &op);

// Text: state operators and showing operators.
void handle_text_state(Walk &walk, const Op &op);
void handle_show(Walk &walk, const Op &op);
void handle_ext_gstate(Walk &walk, const Op &op);

// "Do".
void handle_do(Walk &walk, const Op &op);

// Marked content: "BDC"/"BMC" open a section, "EMC" closes it; a section that lost content has
// its /ActualText, /Alt and /E taken out.
void open_section(Walk &walk, const Op &op);
void close_section(Walk &walk);
void close_open_sections(Walk &walk);

// The picture-clearing step for a partly covered image.
struct ImagePaint {
  enum class Kind { Untouched, Drop, Replaced };
  Kind kind = Kind::Drop;
  folvex_cos::object::Stream replacement;
};
ImagePaint clear_picture(folvex_cos::document::Document &doc,
                         const folvex_cos::object::Stream &image, const Matrix &ctm,
                         std::span<const Rect> rects, std::span<const Quad> quads);

} // namespace folvex_redact::interp::detail
