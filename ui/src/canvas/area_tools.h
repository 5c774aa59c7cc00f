#pragma once
// The area tools on a page: marquee zoom and snapshot drags, the signature area drag and the
// corners of a photographed page. Each leaves its result in the view for the document area.
#include <cstddef>
#include <optional>

#include "page_pointer.h"

struct ImDrawList;

namespace folvex_ui::canvas {

// Pointer distance within which a corner handle is grabbed.
constexpr float corner_reach = 12.0f;
// The default outline's inset, as a share of the displayed page size on every side.
constexpr float corner_inset = 0.05f;
// A signature area narrower or lower than this on the screen is dropped.
constexpr float min_signature_side = 8.0f;

// The rectangle a marquee or signature drag shows this frame on page p.
struct AreaOutline {
  Rect rect;
  bool filled = false;
};

// Marquee zoom and snapshot on page p.
void marquee_stage(DocView& view, std::size_t p, const PageXform& xf, const PointerFrame& in,
                   PageStageOut& out, std::optional<AreaOutline>& outline);
// The signature area on page p; `summary` gives the page box for user space.
void signature_stage(DocView& view, const folvex_render::inspect::DocInfo& summary,
                     std::size_t p, const PageXform& xf, const PointerFrame& in,
                     PageStageOut& out, std::optional<AreaOutline>& outline);
// The photographed-page corners on page p.
void corner_stage(DocView& view, std::size_t p, const PageXform& xf, const PointerFrame& in,
                  bool content_may_change, PageStageOut& out);

// The default outline of a displayed page of `size`.
CameraCorners default_corners(std::size_t page, Vec2 size);

void paint_area_outline(ImDrawList* dl, const AreaOutline& outline);
// Shading outside the corners' quadrilateral, its outline and the four handles.
void paint_corners(ImDrawList* dl, const CameraCorners& corners, const PageXform& xf);

}  // namespace folvex_ui::canvas
