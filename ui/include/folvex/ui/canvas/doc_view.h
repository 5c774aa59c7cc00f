#pragma once
// The view state of one document tab: where the reader is (page, zoom and fit, layout, view
// rotation), what a later step of the frame must carry out (scroll targets), the page history,
// the page selection and the wheel state of the single-page layout. The document area reads and
// writes it every frame; the shell, the shortcuts and the panels call its operations.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/canvas/autoscroll.h"
#include "folvex/ui/canvas/camera_corners.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/canvas/render_seam.h"
#include "folvex/ui/canvas/selection.h"
#include "folvex/ui/canvas/signature_drag.h"
#include "folvex/ui/canvas/view_defaults.h"
#include "folvex/ui/comments/comment_view.h"
#include "folvex/ui/comments/rect_index.h"
#include "folvex/ui/measure_ui/measure_view.h"
#include "folvex/ui/content_ui/content_view.h"
#include "folvex/ui/object_ui/object_selection.h"
#include "folvex/ui/edit_text_ui/inplace_view.h"
#include "folvex/ui/fill_sign/type_box.h"
#include "folvex/ui/forms_ui/form_view.h"
#include "folvex/ui/prepare/prepare_view.h"

namespace folvex_render::inspect {
struct DestView;
}
namespace folvex_render::text {
struct PageText;
}

namespace folvex_ui::canvas {

// Scroll so that a fraction of the page's height comes to the top of the canvas.
struct ScrollRequest {
  std::size_t page = 0;
  float fraction = 0;
  bool operator==(const ScrollRequest&) const = default;
};

// After a zoom, put a point of the page (fractions of its screen rectangle) at an offset from the
// canvas's top-left corner.
struct ZoomAnchor {
  std::size_t page = 0;
  Vec2 fraction;
  Vec2 offset;
  bool operator==(const ZoomAnchor&) const = default;
};

// Put a destination point (fractions of the displayed page; an axis without one is not
// scrolled) at an offset from the canvas's top-left corner.
struct DestTarget {
  std::optional<float> fx, fy;
  std::size_t page = 0;
  Vec2 offset;
  bool operator==(const DestTarget&) const = default;
};

// A canvas request: show this page-space rectangle (x0, y0, x1, y1) of the page, its page
// current. Served by the document area at its next frame.
struct Reveal {
  std::size_t page = 0;
  std::array<float, 4> rect{};
  bool operator==(const Reveal&) const = default;
};

enum class WheelPhase : std::uint8_t { Start, Move, End, Cancel };
enum class WheelDir : std::uint8_t { None, Backward, Forward };
// Idle also stands for a device that reports no gesture phases.
enum class WheelState : std::uint8_t { Idle, Gesture, Momentum };

// Single-page layout: whether the scroll area shows the top or the bottom of `page`.
struct ScrollEdge {
  std::size_t page = 0;
  bool at_top = false, at_bottom = false;
  bool operator==(const ScrollEdge&) const = default;
};

// The view's one request for an application action, carried out by the frame's pending work
// after the canvas has drawn.
struct ViewRequest {
  enum class Kind : std::uint8_t {
    InsertFromFile, InsertFromFileAt, SavePages, ExtractPages, SplitPages, CopyPages, PastePages,
    EnhanceCamera, EndCamera, RotateCamera, CameraCommand,
  };
  Kind kind = Kind::EndCamera;
  bool flag = false;           // cut (CopyPages), clockwise (RotateCamera)
  std::size_t position = 0;    // InsertFromFileAt
  std::string command;         // CameraCommand

  static ViewRequest of(Kind kind, bool flag = false) {
    ViewRequest request;
    request.kind = kind;
    request.flag = flag;
    return request;
  }
  bool operator==(const ViewRequest&) const = default;
};

struct ClickMods {
  bool shift = false;    // extend a range
  bool command = false;  // toggle one page
};

constexpr std::size_t max_back_entries = 200;

// Texture keys: the render scale × 65536 for page images and tiles; the high bits mark the
// other kinds.
constexpr std::uint64_t print_key_bit = 0x1000000000000000;
// With the print key: a print-preview image turned grey, as a grayscale job prints.
constexpr std::uint64_t print_grey_bit = 0x0800000000000000;
constexpr std::uint64_t grid_key = 0x2000000000000000;
constexpr std::uint64_t thumb_key_bit = 0x8000000000000000;
constexpr std::uint64_t stale_key = 0xFFFFFFFFFFFFFFFF;  // kept on screen until replaced

constexpr std::uint64_t page_budget = 134'217'728;
constexpr std::uint64_t tile_budget = 134'217'728;
constexpr std::uint64_t thumb_budget = 25'165'824;
constexpr std::size_t max_kept_pages = 24;
constexpr std::size_t max_thumb_demand = 256;
constexpr std::uint32_t tile_grid = 1024;
// Page texts kept beyond those on screen and the current match's page, in estimated bytes: some
// two dozen pages of dense text (7,000 glyphs each), as many as the page images kept. Scrolling
// through a long file fills the store, so it weighs on memory as much as the images do.
constexpr std::uint64_t text_budget = 16'777'216;

// A cached image and the key it was rendered for.
struct PageTex {
  TextureHandle tex;
  std::uint64_t key = 0;
};

// page, key, column, row
using TileId = std::tuple<std::size_t, std::uint64_t, std::uint32_t, std::uint32_t>;

struct RasterMemory {
  std::uint64_t thumbnail_count = 0, thumbnail_bytes = 0, page_count = 0, page_bytes = 0,
                tile_count = 0, tile_bytes = 0, thumbnail_demand = 0, pending_requests = 0;
  bool operator==(const RasterMemory&) const = default;
};

// Bytes of an RGBA texture, saturating.
std::uint64_t texture_bytes(std::uint64_t width, std::uint64_t height);

// One difference of a document comparison: a rectangle in the user space of a page and the
// colour it is marked in (premultiplied).
struct CompareMark {
  std::array<float, 4> rect{};
  std::uint64_t page = 0;
  quarn_ui::Rgba colour;
};

// A marquee, snapshot or signature-area drag in progress: its page and the press point.
struct AreaDrag {
  std::size_t page = 0;
  Vec2 start;
  bool operator==(const AreaDrag&) const = default;
};

// The rectangle a marquee or snapshot drag (or click) finished with: on the screen, and the
// same rectangle of the displayed page (view rotation undone), both normalised.
struct FinishedArea {
  Rect screen;
  std::uint64_t page = 0;
  Rect rect;
  bool operator==(const FinishedArea&) const = default;
};

// Where a new digital signature is to appear: x0, y0, x1, y1 in the page's user space.
struct SignatureRect {
  std::uint64_t page = 0;
  std::array<double, 4> rect{};
  bool operator==(const SignatureRect&) const = default;
};

// A link of the document's link list: its page and its index among the page's annotations.
struct LinkRef {
  std::size_t page = 0;
  std::size_t index = 0;
  bool operator==(const LinkRef&) const = default;
};
// The last single click on a link, in seconds of the input clock: a second one soon after on
// the same link asks for its properties.
struct LinkClick {
  double time = 0;
  LinkRef link;
  bool operator==(const LinkClick&) const = default;
};
// A link rectangle being drawn: its page, where the press began and where the pointer was last
// seen (the end when the button is released outside the window).
struct LinkDrag {
  std::size_t page = 0;
  Vec2 start, last;
  bool operator==(const LinkDrag&) const = default;
};
// A link rectangle drawn on a page: its ordered corners in user space.
struct DrawnLinkRect {
  std::size_t page = 0;
  std::array<double, 2> low{}, high{};
  bool operator==(const DrawnLinkRect&) const = default;
};

// A rectangle a side panel points at on a page (x0, y0, x1, y1 in the page's user space), drawn
// over the page until another takes its place or the document changes shape under it.
struct RectMark {
  std::size_t page = 0;
  std::array<float, 4> rect{};
  bool operator==(const RectMark&) const = default;
};

struct DocView {
  folvex_engine::DocId doc;
  std::size_t page_count = 0;
  std::vector<float> page_heights;  // displayed heights in points, page rotation applied
  std::size_t page = 0;             // the current page, 0-based
  std::string page_field = "1";     // the page box text: page + 1
  bool page_field_request = false;  // "Go to page": the rail's field takes the keys, text selected

  float zoom = 1.0f;
  Fit fit = Fit::Width;
  PageLayout layout = PageLayout::Continuous;
  bool cover_page = false;     // the first page alone in the two-up layout
  std::uint16_t rotation = 0;  // 0, 90, 180, 270, added to each page's own rotation
  bool highlight_fields = false;
  bool notice_dismissed = false;
  bool organize = false;  // the page organiser is shown
  float grid_zoom = 1.0f;  // the organiser's thumbnail factor
  std::optional<float> pending_grid_zoom;
  // The organiser keeps this page's cell at this offset below the top after a zoom (one frame).
  std::optional<std::pair<std::size_t, float>> grid_reveal;
  // The pages dragged in the organiser, ascending; none outside a drag.
  std::optional<std::vector<std::size_t>> grid_drag;

  // Geometry of the latest frame.
  Rect canvas_rect{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity()};
  Vec2 canvas_size{800.0f, 600.0f};
  std::vector<std::pair<std::size_t, Rect>> page_rects;       // drawn pages, in drawing order
  std::vector<std::pair<std::size_t, PageXform>> page_xforms;

  // One-shot scroll targets, consumed by the document area.
  std::optional<ScrollRequest> scroll_request;
  std::optional<ZoomAnchor> zoom_anchor;
  std::optional<DestTarget> dest_target;
  float scroll_delta = 0;   // pending vertical scroll in points, positive downwards
  float scroll_delta_x = 0;  // pending horizontal scroll, positive rightwards
  double precise_until = 0;  // deadline of precise scrolling
  bool first_frame = true;
  std::optional<ScrollEdge> scroll_edge;

  std::vector<std::size_t> back;     // pages left by go_to_page, oldest first
  std::vector<std::size_t> forward;  // pages left by stepping back

  std::vector<std::size_t> selected_pages;  // ascending, no duplicates
  // A selection made outside the organiser, as it stood then: the current page and the pages.
  // Nothing outside the organiser shows a selection, so it steers a page command only while the
  // user is still on that page and nothing changed it since (see command_pages).
  std::optional<std::pair<std::size_t, std::vector<std::size_t>>> selected_outside;
  // Where pages from chosen files go (set by the organiser's insert request); consumed by them.
  std::optional<std::size_t> insert_at;
  std::optional<std::size_t> select_anchor;
  // The pages dragged in the right panel's Pages tab, ascending; none outside a drag.
  std::optional<std::vector<std::size_t>> dragged_pages;
  std::optional<RectMark> rect_mark;
  // The form widgets selected for preparation, here and by the form tools on the page.
  prepare::PrepareView prepare;
  // Filling the form: the focused field, the committed one, a click's refusal or button press.
  forms_ui::FormView form;
  // The Fill & Sign text box being typed, on its own page.
  std::optional<fill_sign::TypeBox> fill_text;
  // The box whose edit waits in the queued slot: it opens again when that edit fails.
  std::optional<fill_sign::TypeBox> fill_committed;
  // Added text boxes and pictures: the open box, the selected and pending item, the drag.
  content_ui::ContentView content;

  float wheel_sum = 0;
  WheelDir wheel_dir = WheelDir::None;
  WheelState wheel_phase = WheelState::Idle;
  bool wheel_armed = false;
  double wheel_last = -std::numeric_limits<double>::infinity();
  double wheel_last_delta = -std::numeric_limits<double>::infinity();
  double wheel_end = 0;

  // Render and texture caches.
  std::map<std::size_t, PageTex> page_tex;
  std::map<std::size_t, std::string> render_errors;
  std::map<std::size_t, double> first_seen;
  std::map<std::size_t, PageTex> thumbs;
  std::map<std::size_t, bool> thumb_demand;  // true: on screen now
  std::vector<folvex_render::raster::RenderRequest> frame_requests;
  std::set<std::size_t> visible_pages;
  std::set<std::size_t> stale_thumbs;
  std::map<std::size_t, PageTex> print_tex;
  std::map<TileId, TextureHandle> tile_tex;
  std::map<std::size_t, std::shared_ptr<const folvex_render::text::PageText>> page_texts;
  std::set<std::size_t> text_failed;
  std::vector<folvex_render::raster::RenderRequest> sent_requests;
  std::map<std::size_t, std::pair<std::uint32_t, TextureHandle>> grid_tex;

  // The shell's own view state.
  // The comment selection, the comment gesture, the composer and the Comments panel's state.
  comments::CommentView comments;
  // The measure tool's measurement in progress, the Measure panel's entries and their caches.
  measure_ui::MeasureView measure;
  // The pending canvas request; a new one replaces it.
  std::optional<Reveal> canvas_request;
  // The grid of the summary's comment rectangles the pointer's tests use, kept across frames.
  comments::RectIndexCache comment_rects;
  // The differences found by comparing this document with another, painted over its pages.
  std::vector<CompareMark> compare_marks;
  std::optional<std::size_t> camera_review;  // the straightened page under review
  std::optional<ViewRequest> pending_request;
  // Text selection (page, selection), the find state and the click count of the pointer.
  std::optional<std::pair<std::size_t, Selection>> selection;
  std::optional<Find> find;
  std::uint32_t click_count = 0;
  // A double or triple click on a page whose words were still being read: it selects once they
  // are. `at` is the displayed-page point, so scrolling and zooming meanwhile do not move it.
  struct WaitingClick {
    std::size_t page = 0;
    Vec2 at;
    std::uint32_t count = 2;
  };
  std::optional<WaitingClick> waiting_click;
  bool pointer_dragging = false;  // the page area was dragged with the primary button last frame
  // Pages searched for the present query whose text was dropped to keep within text_budget:
  // their matches stay and the search does not ask for them again.
  std::set<std::size_t> find_done;
  std::uint64_t text_budget_bytes = text_budget;
  std::optional<std::size_t> drop_at;  // where files hovering over the organiser would go
  std::uint64_t content_generation = 0;  // raised when the rendered pages must be drawn again
  std::optional<CameraCorners> camera;  // the corner handles of the camera enhancement
  // The area tools: drags in progress and their results, taken by the document area.
  std::optional<AreaDrag> area_drag;
  std::optional<FinishedArea> finished_area;
  std::optional<AreaDrag> signature_drag;
  std::optional<SignatureRect> signature_area;
  // The selected picture signature's drag preview (its key, shown proportions and layers).
  signature_drag::Preview signature_preview;
  // The page a saved signature or initials was just placed on with Fill & Sign: once that edit
  // is applied, the new stamp becomes the selection, ready to be dragged.
  std::optional<std::size_t> placed_signature_page;
  // The link tool: the rectangle being drawn (its page and screen start), the selected link,
  // the last click on a link, and the two requests the document area takes after the pages.
  std::optional<LinkDrag> link_drag;
  std::optional<LinkRef> selected_link;
  std::optional<LinkClick> last_link_click;
  std::optional<LinkRef> link_props_request;
  std::optional<DrawnLinkRect> pending_link_rect;
  // The crop and redaction tools: the drag in progress (its page and screen start), and the
  // redaction quadrilaterals (user space) the document area turns into a mark after the pages.
  std::optional<AreaDrag> crop_drag;
  std::optional<AreaDrag> redaction_drag;
  std::optional<std::pair<std::size_t, std::vector<TextQuad>>> pending_redaction;
  std::string pending_redaction_text; // the text under it; empty for an area
  autoscroll::AutoScroll autoscroll;  // middle-button drag scrolling
  // Content editing: several page objects selected together with the "Edit text & images" tool,
  // with the gesture in progress and the cache of the pages' objects.
  object_ui::ObjectSelection object_selection;
  // Editing the page's own paragraphs and images in place: the pages' lists, the selected
  // image, the paragraph drag, the open line editor and the image request.
  edit_text_ui::InplaceView inplace;

  // A new tab on the first page with the default zoom, fit and layout.
  static DocView make(folvex_engine::DocId id, const folvex_render::inspect::DocInfo& info,
                      const ViewDefaults& defaults);

  // Makes a page current (clamped to the last one) and scrolls to its top, recording the page
  // left in the history.
  void go_to_page(std::size_t page);
  // Next or previous page, or pair of pages in the two-up layout.
  void step_page(bool forward);
  // One step back or forward through the history; false when there was none.
  bool view_history(bool forward);
  // A page label (first) or a one-based page number typed into the page box.
  bool go_to_typed(std::string_view text, std::span<const std::string> labels);
  // Serves the pending canvas request: the page becomes current and, unless the rectangle is
  // already on screen, the view scrolls so that it shows below the canvas's top.
  void serve_canvas_request(const folvex_render::inspect::DocInfo& summary);
  // Shows a destination of page `page`.
  void go_to_dest(std::size_t page, const folvex_render::inspect::DestView& dest,
                  const std::vector<folvex_render::inspect::PageInfo>& pages);

  // Sets the zoom keeping the page point under `point` where it is.
  void zoom_at(float factor, Vec2 point);
  // zoom_at with the centre of the canvas.
  void set_zoom(float factor);
  // Zooms so that a screen rectangle fills the canvas.
  void zoom_to_rect(Rect rect);

  // One vertical wheel event in the single-page layout; true when the current page changed.
  bool single_page_wheel(bool lines, WheelPhase phase, bool allowed, float delta, double time);

  // Replaces the selection and makes its first page current. Outside the organiser the
  // selection is remembered with that page, so that it lapses once the user moves on.
  void select_pages(std::vector<std::size_t> pages);
  // select_pages for pages the program chose (pasted, inserted, moved): outside the organiser
  // the view also goes to the first of them (go_to_page), so that the user sees them.
  void select_and_show(std::vector<std::size_t> pages);
  void click_page(std::size_t page, ClickMods mods, bool seed_current);
  // Makes another page current; a selection made outside the organiser lapses then, so that
  // coming back to its page does not bring an unseen selection back.
  void set_current_page(std::size_t page);
  // Whether the selection is one the user sees or just made: always in the organiser (its grid
  // shows it); elsewhere only the selection made there, while its page is still current.
  bool selection_in_sight() const;
  // The pages a page command takes, ascending: the selection in sight, else the current page.
  std::vector<std::size_t> command_pages() const;
  // A panel shows the selection beside the pages this frame: a page command takes it.
  void selection_shown();

  // After the document was replaced or restructured.
  void document_changed(const folvex_render::inspect::DocInfo& summary);
  // After the pages' sizes arrived in a document that stood on its first page's size for every
  // page: the page at the top of the canvas keeps its place on the screen.
  void pages_resized(const std::vector<folvex_render::inspect::PageInfo>& pages);
  // Selection and find.
  bool select_all();
  std::optional<std::string> selected_text() const;
  // The text selection's page and one page-space quadrilateral per line piece, its points in
  // text-markup order as the text stands (its first edge along the writing, on a turned page too).
  std::optional<std::pair<std::size_t, std::vector<TextQuad>>> selection_quads(
      const std::vector<folvex_render::inspect::PageInfo>& pages) const;
  // The same for a redaction mark: a text selection gives one quadrilateral per stretch of one
  // line and one writing direction, turned with the glyphs, so that the mark of a slanted word
  // leaves its neighbours; an area selection gives its line pieces as selection_quads does.
  std::optional<std::pair<std::size_t, std::vector<TextQuad>>> redaction_quads(
      const std::vector<folvex_render::inspect::PageInfo>& pages) const;
  void rerun_find();
  void refresh_find_page(std::size_t page);
  // Drops cached texts beyond the budget, farthest from the current page first; never those on
  // screen or the current match's page.
  void trim_page_texts();
  std::uint64_t page_text_bytes() const;
  void flash_match(std::size_t page);
  // Every page may look different: cached images go stale, tiles, texts and errors go.
  void invalidate_content();
  // One page changed: its image goes stale, its tiles, text and error go.
  void page_changed(std::size_t page);

  // Turns this frame's wanted renders into the list for the pool within the budgets and hands
  // it over when it changed. `pages` are the summary's page records.
  void prepare_render_queue(RenderSource& pool,
                            const std::vector<folvex_render::inspect::PageInfo>& pages,
                            float pixels_per_point);
  // Appends the thumbnails of this frame's demand to the list and drops the others; while a
  // visible one has no image yet, the hidden ones are not asked for.
  void thumbnail_requests(const std::vector<folvex_render::inspect::PageInfo>& pages,
                          float pixels_per_point,
                          std::vector<folvex_render::raster::RenderRequest>& out);
  // Takes finished renders and makes textures of them, within the per-frame limits.
  void receive(TextureMaker& textures, RenderSource& pool);
  void need_thumbnail(std::size_t page, bool visible);
  // The print preview's images, in grey when the job is printed in grayscale; the others go.
  void queue_print_previews(const std::vector<std::pair<std::size_t, float>>& wanted,
                            bool grey = false);
  // The toolkit texture the print preview draws for a page: its preview image made in the
  // asked colours, else (in colour) its thumbnail. In grey nothing else stands in: it would show
  // colours the sheet will not have.
  std::optional<std::uint64_t> print_image(std::size_t page, bool grey) const;
  // The view of an inactive tab gives up its textures and its pool's queue.
  void give_up_render(RenderSource& pool);
  std::vector<std::pair<std::size_t, std::string>> page_errors() const;
  RasterMemory raster_memory() const;
};

}  // namespace folvex_ui::canvas
