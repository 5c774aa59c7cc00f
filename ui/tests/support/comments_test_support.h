#pragma once
// Pages and comments for the comment tools' tests: a summary built in memory and the context of
// one page shown at one screen pixel per point, so that page and screen distances agree.
#include <string>
#include <utility>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/comments/page_cx.h"

namespace folvex_ui_tests::comments_fixture {

using folvex_render::inspect::Annotation;
using folvex_render::inspect::DocInfo;
using folvex_render::inspect::PageInfo;

// A page of the box (0, 0)–(w, h) turned by `rotation`.
inline PageInfo page_of(float w, float h, std::uint16_t rotation = 0) {
  PageInfo page;
  page.label = "1";
  page.bounds = {0, 0, w, h};
  const bool across = rotation % 180 != 0;
  page.view_width = across ? h : w;
  page.view_height = across ? w : h;
  page.rotation = rotation;
  return page;
}

inline Annotation comment(std::string subtype, std::array<float, 4> rect, std::uint64_t index,
                          std::uint64_t page = 0) {
  Annotation a;
  a.subtype = std::move(subtype);
  a.rect = rect;
  a.index = index;
  a.page = page;
  return a;
}

// The page shown at `scale` pixels per point with its top-left corner at `origin`, the view
// turned by `view_rotation`.
inline folvex_ui::comments::PageCx context_for(const DocInfo& info, std::size_t page,
                                              float scale = 1.0f,
                                              folvex_ui::canvas::Vec2 origin = {0, 0},
                                              std::uint16_t view_rotation = 0) {
  folvex_ui::comments::PageCx cx;
  cx.page = page;
  cx.info = &info;
  cx.editable = true;
  const auto& p = info.pages[page];
  cx.xform.size = {p.view_width, p.view_height};
  cx.xform.rotation = view_rotation;
  const bool across = view_rotation % 180 != 0;
  const float w = (across ? p.view_height : p.view_width) * scale;
  const float h = (across ? p.view_width : p.view_height) * scale;
  cx.xform.rect = {origin.x, origin.y, origin.x + w, origin.y + h};
  return cx;
}

}  // namespace folvex_ui_tests::comments_fixture
