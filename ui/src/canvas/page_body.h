#pragma once
// The page body: the content of the document area's scroll area. Paints every page near the
// visible rectangle and says what it wants rendered.
#include <cstdint>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_paint.h"
#include "folvex/ui/comments/page_cx.h"
#include "folvex/ui/measure_ui/stage.h"
#include "folvex/ui/prepare/field_tool.h"
#include "folvex/ui/prepare/prepare_view.h"
#include "added_stage.h"
#include "edit_text_stage.h"
#include "fill_sign_stage.h"
#include "form_stage.h"
#include "link_tool_stage.h"
#include "object_stage.h"
#include "page_pointer.h"
#include "page_tool_stages.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::canvas {

struct PageBodyCx {
  DocView& view;
  const folvex_render::inspect::DocInfo& summary;
  const std::vector<std::size_t>& pages;  // to visit, in order
  const std::vector<Rect>& rects;         // one per page, content coordinates
  Vec2 content_size;
  float origin = 0;     // vertical origin of the content
  float pixels_per_point = 1;
  float scale = 1;      // render scale
  std::uint64_t key = 0;
  std::uint32_t texture_cap = 4096;
  TextureHandle shadow = nullptr;
  double now = 0;       // the input clock
  bool disabled = false;
  bool hand_tool = false;
  bool autoscroll_running = false;  // a middle-button drag takes the pointer
  bool page_field_focused = false;
  StageTool tool;
  // The comment layer: the tool as it sees it, the preferences, whether comments may be changed
  // and are shown, and the edit waiting to be applied.
  comments::ActiveTool comment_tool;
  const comments::CommentPrefs* comment_prefs = nullptr;
  bool comments_editable = false;
  bool comments_hidden = false;
  const folvex_engine::Edit* queued = nullptr;
  const comments::RectIndex* comment_index = nullptr;  // the summary's comment rectangles
  // Form filling: the fields and the gate; clicks with the select tool outside preparation, the
  // outlines whenever preparation is off.
  FormStageCx form;
  bool form_clicks = false;
  bool form_outlines = false;
  // The field tool in use, when fields may be added; preparing a form without a tool, and
  // Shift or Command held to add to its selection.
  std::optional<prepare::FieldTool> field_tool;
  bool preparing = false;
  bool extend_selection = false;
  // The Fill & Sign tool in use, when the document permits annotating.
  std::optional<FillStageCx> fill;
  // The link tool is active, with the document's links (it reacts only while
  // tool.content_may_change).
  bool link_tool = false;
  LinkItems links;
  // Content editing: the object selection, while the "Edit text & images" tool may change it.
  ObjectStageCx objects;
  // Content editing (the add-text tool, or the tool pane's "edit" section) with the document's
  // added items and the text format new boxes take.
  bool content_editing = false;
  bool add_text_tool = false;
  const std::vector<folvex_edit::added::Added>* added_items = nullptr;
  content_ui::TextStyle text_style;
  // The "Edit text & images" tool is active and the content may change: the document whose
  // paragraphs and images it edits in place.
  const folvex_engine::Document* edit_text = nullptr;
  // Crop, redaction marks and stamps.
  PageToolsCx page_tools;
  // The measure tool is the page tool: its kind, the document it reads and whether that
  // document's permissions let annotations change.
  std::optional<measure_ui::Tool> measure_tool;
  const folvex_engine::Document* measure_document = nullptr;
  bool measure_permitted = false;
  // The picture signature drag preview: the document it reads the selected stamp from, its
  // change counter, and the textures and frames the preview's layers use.
  const folvex_engine::Document* signature_document = nullptr;
  std::uint64_t changes = 0;
  TextureMaker* textures = nullptr;
};

struct PageBodyResult {
  std::vector<RenderWant> wants;
  std::vector<std::size_t> shown;
  std::optional<std::pair<Vec2, std::string>> hover_tip;
  std::optional<folvex_render::inspect::LinkTarget> link_action;
  std::optional<folvex_engine::Edit> comment_edit;  // replaces the queued edit
  bool context_click = false;  // a secondary click on the area: the context menu opens
  bool field_added = false;    // comment_edit adds a field: the tool has done its work
  std::optional<prepare::Target> open_field;  // a double-clicked widget's properties
  FillStageOut fill;  // what the Fill & Sign tool asks for
  bool objects_used = false;  // the object selection took the pointer on some page
  std::optional<std::size_t> page_boxes;  // the crop tool asks for the page boxes of this page
  bool stamp_placed = false;              // a stamp tool has done its one use
  bool words_unreadable = false;  // a word click on a page whose text could not be read
};

// The page area's report of this frame, read from the toolkit right after the area's item;
// `activated` is what the item itself returned (a click, or an activation from the keyboard).
PointerFrame read_pointer(DocView& view, bool activated);

// Runs inside the scroll area's child window; `visible` is in content coordinates.
PageBodyResult page_body(PageBodyCx& cx, folvex_platform::window::Frame& frame, Rect visible);

}  // namespace folvex_ui::canvas
