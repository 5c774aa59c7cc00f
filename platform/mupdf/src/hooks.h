#pragma once
// What the wrapped interpreter functions (hooks.cpp) noticed during a run on this thread.
namespace folvex_platform::mupdf::detail {

struct HookReport {
  bool tree_loop = false;        // a /Parent chain looped; look-ups stopped at the repeat
  bool refused_content = false;  // a content stream behind an image-only filter was skipped
};

// Points the hooks of this thread at `report` (null: they report nowhere) and returns the
// previous target.
HookReport* report_hooks_to(HookReport* report);


}  // namespace folvex_platform::mupdf::detail
