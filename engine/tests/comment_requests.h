#pragma once
// Comment requests by shape number and the two option bytes the shapes read (a markup's kind,
// a line's endings, a Fill & Sign mark's kind, a polygon's cloud flag).
#include <cstdint>

#include "folvex/annot/request.h"

namespace folvex_engine_tests {

inline folvex_annot::NewAnnotation comment_request(std::uint8_t shape, std::uint8_t first = 0,
                                                   std::uint8_t second = 0) {
  namespace s = folvex_annot::shapes;
  using folvex_annot::LineEnding;
  folvex_annot::NewAnnotation r;
  switch (shape) {
  case 0: r.shape = {s::Note{}}; break;
  case 1: r.shape = {s::Markup{first, {}}}; break;
  case 2: r.shape = {s::Rectangle{}}; break;
  case 3: r.shape = {s::Oval{}}; break;
  case 4:
    r.shape = {s::Line{{}, {}, static_cast<LineEnding::Value>(first), static_cast<LineEnding::Value>(second)}};
    break;
  case 5: r.shape = {s::Drawing{}}; break;
  case 6: r.shape = {s::TextBox{}}; break;
  case 7: r.shape = {s::Typewriter{}}; break;
  case 8: r.shape = {s::FillSignMark{first, {}}}; break;
  case 9: r.shape = {s::SignatureDrawing{}}; break;
  case 10: r.shape = {s::Stamp{}}; break;
  case 11: r.shape = {s::TypedSignature{}}; break;
  case 12: r.shape = {s::Picture{}}; break;
  case 13: r.shape = {s::Redaction{}}; break;
  case 14: r.shape = {s::Polygon{first != 0, {}}}; break;
  case 15: r.shape = {s::Polyline{}}; break;
  case 16: r.shape = {s::Callout{}}; break;
  case 17: r.shape = {s::Caret{}}; break;
  default: r.shape = {s::FileAttachment{}}; break;
  }
  return r;
}

} // namespace folvex_engine_tests
