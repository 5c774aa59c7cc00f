#pragma once
// The comment state of one document view: the selection, the pointer gesture in progress, the
// note composer, the Comments panel's drafts, filters and sort, and the one-shot requests other
// parts of the interface serve. Nothing of it is stored in the settings.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/comments/tools.h"

namespace folvex_ui::comments_panel {
struct Memory;  // what the Comments panel keeps between frames (its own folder defines it)
}

namespace folvex_ui::comments {

using PagePoint = std::array<double, 2>;               // page space, y up
using Quad = std::array<double, 8>;                    // four page-space points
using CommentRef = std::pair<std::size_t, std::size_t>;  // page, index on the page

struct Gesture {
  // A drawing being made; for the vertex tools the vertices placed so far.
  struct Draw {
    CommentTool tool = CommentTool::Ink;
    std::size_t page = 0;
    std::vector<PagePoint> points;
    bool operator==(const Draw&) const = default;
  };
  // An existing comment being dragged from the screen point `start`.
  struct Move {
    std::size_t page = 0;
    std::size_t index = 0;
    canvas::Vec2 start;
    bool operator==(const Move&) const = default;
  };
  // An existing comment resized by one handle: hx −1 moves the left edge, +1 the right, 0
  // neither; hy −1 the top edge, +1 the bottom (screen directions).
  struct Resize {
    int hx = 0;
    int hy = 0;
    std::size_t page = 0;
    std::size_t index = 0;
    canvas::Vec2 start;
    bool keep_aspect = false;
    float aspect = 1.0f;  // width over height
    bool operator==(const Resize&) const = default;
  };
  std::variant<Draw, Move, Resize> value;
  bool operator==(const Gesture&) const = default;
};

// What the composer's text is for.
enum class ComposerKind : std::uint8_t {
  Note, TextBox, Callout, Insert, Replacement, EditText,
};

// The note composer that is open.
struct Composer {
  ComposerKind kind = ComposerKind::Note;
  std::size_t index = 0;           // EditText: the comment whose text is edited
  PagePoint tip{};                 // Callout: the arrow tip
  std::string text;
  std::size_t page = 0;
  PagePoint position{};            // where the composer sits and the new comment goes
  bool focus_request = false;      // one-shot: focus the text field next frame
  bool operator==(const Composer&) const = default;
};

// The Comments panel's order.
enum class CommentSort : std::uint8_t { Page, Author, Date, Type, Colour };

struct CommentView {
  std::optional<CommentRef> selection;
  std::optional<CommentRef> props_request;
  std::optional<CommentRef> default_request;
  std::optional<std::pair<std::size_t, PagePoint>> attach_request;
  std::optional<std::pair<std::size_t, PagePoint>> context_point;
  std::optional<Composer> composer;
  std::string reply_draft;
  std::string new_comment_text;
  std::vector<std::string> hidden_types;
  std::vector<std::string> hidden_authors;
  std::vector<std::string> hidden_statuses;
  std::vector<std::string> hidden_colours;
  std::vector<std::string> hidden_checkmarks;
  std::optional<std::string> search;
  bool focus_search = false;
  CommentSort sort = CommentSort::Page;
  std::optional<std::vector<Quad>> replace_quads;
  struct EditDraft {
    std::size_t page = 0;
    std::size_t index = 0;
    std::string text;
    bool operator==(const EditDraft&) const = default;
  };
  std::optional<EditDraft> edit_draft;
  std::optional<Gesture> gesture;
  bool suppress_pointer = false;     // Escape cancelled a gesture: ignore until buttons are up
  bool scroll_to_selection = false;  // one-shot
  bool placed_with_tool = false;     // one-shot
  // The Comments panel's threads, listing and card heights, kept until the summary or the
  // panel's choices change; made by the panel when it first draws.
  std::shared_ptr<comments_panel::Memory> panel_memory;
};

// What a menu hands back to the canvas for the frame.
struct CanvasAction {
  struct Apply {
    folvex_engine::Edit edit;
  };
  struct ShowPanel {};
  struct Properties {
    std::size_t page = 0;
    std::size_t index = 0;
  };
  std::variant<Apply, ShowPanel, Properties> value;
};

}  // namespace folvex_ui::comments
