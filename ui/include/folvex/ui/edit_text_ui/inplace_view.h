#pragma once
// What a document view keeps for editing the page's own paragraphs and images in place: the
// pages' lists read from the document, the selected image and its drag, the paragraph drag, the
// open line editor and the image request the document area carries out.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "folvex/edit/images.h"
#include "folvex/edit/paragraphs.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/edit_text_ui/image_rules.h"
#include "folvex/ui/edit_text_ui/line_editor.h"

namespace folvex_cos::document {
class Document;
}

namespace folvex_ui::edit_text_ui {

// A page's lists stay only while the page was drawn within this many frames: scrolling through
// a long document must not keep every page it passed.
constexpr std::uint64_t kept_frames = 2;

// One page's paragraphs and images as read at a change count of the document.
struct PageContent {
  std::uint64_t changes = 0;
  std::uint64_t last_frame = 0;
  std::vector<folvex_edit::text::TextBlock> blocks;
  std::vector<folvex_edit::images::PageImage> images;
};

// Reads the page's paragraphs and images, or nothing when its streams are past the group
// selection's size, operator or nesting limits or cannot be read.
PageContent read_page_content(const folvex_cos::document::Document& document, std::size_t page);

struct ContentCache {
  std::map<std::size_t, PageContent> pages;
  std::uint64_t swept = 0;  // the frame of the last sweep

  // The page's lists for this frame, read again when the document changed since; pages not
  // drawn in the last kept_frames frames are dropped first. Without a document, empty lists.
  const PageContent& get(const folvex_cos::document::Document* document, std::uint64_t changes,
                         std::size_t page, std::uint64_t frame);
};

enum class ImageMode : std::uint8_t { Selected, Moving, Resizing };

struct SelectedImage {
  std::size_t page = 0;
  std::size_t index = 0;
  ImageMode mode = ImageMode::Selected;
  canvas::Vec2 grab;      // screen, where the drag began
  canvas::Vec2 anchor;    // screen, the corner across from the grabbed one
  canvas::Rect start;     // screen, the image when the drag began
};

struct BlockDrag {
  std::size_t page = 0;
  std::size_t block = 0;
  canvas::Vec2 grab;
  BlockGrab kind = BlockGrab::Move;
};

// Asked of the document area after the frame's pages: the replace dialog or the save.
struct ImageRequest {
  enum class Kind : std::uint8_t { Replace, Save };
  Kind kind = Kind::Save;
  std::size_t page = 0;
  std::size_t index = 0;
  bool operator==(const ImageRequest&) const = default;
};

struct InplaceView {
  ContentCache content;
  std::optional<SelectedImage> image;
  std::optional<BlockDrag> drag;
  std::optional<LineEditor> editor;
  bool open_menu = false;  // a secondary click on the selected image: its menu opens
  std::optional<ImageRequest> request;

  // Single editing closes: the selected image, the drag and the editor go.
  void leave_single();
  // Another tool is chosen: single editing closes and the pages' lists go too.
  void leave_tool();
};

}  // namespace folvex_ui::edit_text_ui
