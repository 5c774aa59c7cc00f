#pragma once
// Re-cutting the toolkit's filled convex shapes: it fans a fill out of one corner, so every
// triangle of a large rounded rectangle spans it from side to side, and a software GL driver
// pays for each triangle in every tile it touches.
struct ImDrawData;

namespace folvex_platform::window {

// Rewrites, in place, the triangles of each large, solid-coloured, strictly convex fan (the
// toolkit's filled rounded rectangles, circles and convex polygons) so that short cuts come
// first: small triangles in the corners, few that span the shape. The same corners, the same
// number of triangles and the same area, so the same pixels. A frame with a draw callback is
// left alone. Returns how many fans were re-cut.
int recut_fan_fills(ImDrawData &data);

} // namespace folvex_platform::window
