#pragma once
// What the wrapped interpreter functions (hooks.cpp) noticed during a run on this thread.
struct fz_context;
struct fz_image;

namespace folvex_platform::mupdf::detail {

struct HookReport {
  bool tree_loop = false;        // a /Parent chain looped; look-ups stopped at the repeat
  bool refused_content = false;  // a content stream behind an image-only filter was skipped
  bool image_refused = false;    // an image was too large to decode and was left out
};

// Points the hooks of this thread at `report` (null: they report nowhere) and returns the
// previous target.
HookReport* report_hooks_to(HookReport* report);

// Whether `image` is to be left out as too large to decode (noted in this thread's report). The
// drawing device is asked before it gets the image: an image that fails inside it disables it.
bool leave_out_image(fz_context* ctx, fz_image* image);

}  // namespace folvex_platform::mupdf::detail
