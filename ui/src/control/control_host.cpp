// The application's side of the automation methods: the state report, the command list with
// availability, running a command through the one dispatcher, options, opening files and quit.
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "folvex/engine/commands.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/control/control_channel.h"
#include "folvex/ui/docking/workspace.h"
#include "control/control_params.h"

namespace folvex_ui::control {

namespace w = folvex_platform::window;
namespace commands = folvex_engine::commands;

namespace {

// Answers the automation methods by reading the application and acting on it through its own entry
// points. AppHost implements the Host interface: state gathers a JSON report, with active_view
// adding the open document's part, while set, open, command and quit change the application and
// tell the caller what came of it. The helpers above it turn enum values and tools into the stable
// names that scripts compare. Failures come back as an error text in the Reply, not as an
// exception. Page numbers in the report count from 1, while the views store them from 0.
json::Value integer(std::uint64_t v) { return json::Value(v); }

// The enum value is the index, so the names must stand in the order of Mode, and a new mode needs
// its name at the same position.
std::string_view mode_text(Mode mode) {
  static constexpr std::array<std::string_view, 5> names = {"AllTools", "Read", "Edit", "Convert",
                                                            "Sign"};
  return names[static_cast<std::size_t>(mode)];
}

std::string dialog_text(const Dialog& dialog) {
  // Indexed by the dialog's kind, so the order must follow Dialog::Kind. The stated size has to
  // grow with a new kind.
  static constexpr std::array<std::string_view, 44> names = {
      "CreateImages", "Properties", "About", "Shortcuts", "Split", "NumberPages", "Protect",
      "PageBoxes", "Marks", "Export", "Signature", "CommentProps", "ReplacePages", "FieldProps",
      "BulkFieldProps", "RedactPages", "RedactSearch", "RedactProps", "RedactApply", "Print",
      "Revert", "LinkProps", "Extract", "RotatePages", "RemoveHidden", "Sanitize", "Recovery",
      "SummarizeComments", "Sign", "Optimize", "DuplicateField", "AccessibilityOptions",
      "RecognizeText", "JsConsole", "DocumentJs", "Preferences", "CompareFiles", "ActionWizard",
      "PdfA", "CreateStamp", "AltText", "AuditSpace", "CertificateViewer",
      "SaveOverChanged"};
  static constexpr std::array<std::string_view, 5> tabs = {"Description", "InitialView",
                                                           "Security", "Fonts", "Advanced"};
  const std::string name(names[static_cast<std::size_t>(dialog.kind)]);
  // Only the properties dialog names its tab too, as in Properties(Fonts).
  if (dialog.kind == Dialog::Kind::Properties)
    return fmt::format("{}({})", name, tabs[static_cast<std::size_t>(dialog.props)]);
  return name;
}

// Removes the prefix as often as it repeats at the start, and returns the text unchanged when it
// is not there. The test for an empty prefix is needed because each text starts with an empty one,
// and the loop would never end.
std::string strip(std::string_view text, std::string_view prefix) {
  while (!prefix.empty() && text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return std::string(text);
}

// Gives the active page tool one flat name, joining the kind and its variant, such as measure-area
// or fill-check. Names that come from command ids lose their command prefix first. The two tables
// are indexed by enum value and must keep the order of their enums.
std::string quick_tool(const PageTool& tool) {
  using K = PageTool::Kind;
  static constexpr std::array<std::string_view, 4> measures = {"distance", "perimeter", "area",
                                                               "calibrate"};
  static constexpr std::array<std::string_view, 8> fills = {
      "text", "check", "cross", "dot", "line", "date", "signature", "initials"};
  switch (tool.kind) {
    case K::Select: return "select";
    case K::Hand: return "hand";
    case K::Comment: return strip(comments::tool_id(tool.comment), "comment.");
    case K::Measure:
      return fmt::format("measure-{}", measures[static_cast<std::size_t>(tool.measure)]);
    case K::Crop: return "crop";
    case K::EnhanceCamera: return "enhance-camera";
    case K::FillSign: return fmt::format("fill-{}", fills[static_cast<std::size_t>(tool.fill)]);
    case K::AddField: return fmt::format("field-{}", strip(prepare::command_of(tool.field), "form.add."));
    case K::Redact: return "redact";
    case K::AddText: return "add-text";
    case K::EditText: return "edit-text";
    case K::Stamp: {
      // Only ASCII capitals are lowered, independent of the locale: a stamp named QvApproved would
      // give stamp-approved.
      std::string name = strip(stamp_name(tool.stamp), "Qv");
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      return "stamp-" + name;
    }
    case K::CustomStamp: return fmt::format("custom-stamp-{}", tool.custom_stamp);
    case K::Link: return "link";
    case K::Sign: return tool.certify ? "certify" : "sign";
    case K::MarqueeZoom: return "marquee-zoom";
    case K::Snapshot: return "snapshot";
    case K::ColumnSelect: return "column-select";
  }
  // Reached only when the kind matches none of the cases above, as a value outside the enum would;
  // the switch has no default, so a compiler can warn about a kind without a case.
  return "select";
}

// The four numbers are the edges left, top, right and bottom as passed in, not a corner with a
// width and height.
json::Value rect_value(float x0, float y0, float x1, float y1) {
  return json::Value(json::Array{number(x0), number(y0), number(x1), number(y1)});
}

// Reports one open document's view. Something absent, such as a selection or an open editor, is
// still listed under its key with an empty value, so a script can tell it from a misspelled key.
// Pages are turned to count from 1 here, but an index within a page keeps its stored base unless 1
// is added, as for the selected comment.
json::Value active_view(const canvas::DocView& view) {
  json::Object a;
  // The selected added item (1-based page, 0-based index on it) and whether a box is open.
  a["added_open"] = json::Value(view.content.draft.has_value());
  a["added_selected"] =
      view.content.selected
          ? json::Value(json::Array{integer(view.content.selected->page + 1),
                                    integer(view.content.selected->index)})
          : json::Value();
  a["auto_scrolling"] = json::Value(false);
  a["comment_composer_open"] = json::Value(view.comments.composer.has_value());
  a["doc"] = integer(view.doc.value);
  // True only for the find bar over the page; a search shown in the side panel reads as false
  // here.
  a["find_open"] = json::Value(view.find.has_value() && !view.find->in_side_panel);
  a["fit"] = json::Value(canvas::debug_name(view.fit));
  // The form field being filled (its full name), or none.
  a["form_focus"] = view.form.focus ? json::Value(view.form.focus->name) : json::Value();
  a["grid_zoom"] = number(view.grid_zoom);
  a["layout"] = json::Value(canvas::debug_name(view.layout));
  // The content tool's group: how many objects, on which page (from 1), the message beside it.
  const auto& objects = view.object_selection;
  a["object_selection"] = json::Value(json::Object{
      {"count", integer(objects.objects.size())},
      {"notice", objects.notice ? json::Value(*objects.notice) : json::Value(nullptr)},
      {"page", objects.page ? integer(*objects.page + 1) : json::Value(nullptr)}});
  a["organize"] = json::Value(view.organize);
  a["page"] = integer(view.page + 1);
  // The selected text (a word a double click selects, say), or null.
  const auto text = view.selected_text();
  a["selected_text"] = text ? json::Value(*text) : json::Value(nullptr);
  // Built as a list of page and message pairs, because JSON object keys would have to be text.
  json::Array errors;
  for (const auto& [page, error] : view.page_errors())
    errors.push_back(json::Value(json::Object{{"error", json::Value(error)},
                                              {"page", integer(page + 1)}}));
  a["page_errors"] = json::Value(std::move(errors));
  json::Array on_screen;
  for (const auto& [page, r] : view.page_rects)
    on_screen.push_back(json::Value(json::Object{
        {"page", integer(page + 1)}, {"rect", rect_value(r.x0, r.y0, r.x1, r.y1)}}));
  a["pages_on_screen"] = json::Value(std::move(on_screen));
  // Taken once, so that all the figures below come from the same reading.
  const canvas::RasterMemory m = view.raster_memory();
  a["raster_memory"] = json::Value(json::Object{
      {"page_bytes", integer(m.page_bytes)}, {"page_count", integer(m.page_count)},
      {"pending_requests", integer(m.pending_requests)},
      {"thumbnail_bytes", integer(m.thumbnail_bytes)},
      {"thumbnail_count", integer(m.thumbnail_count)},
      {"thumbnail_demand", integer(m.thumbnail_demand)}, {"tile_bytes", integer(m.tile_bytes)},
      {"tile_count", integer(m.tile_count)}});
  // 1-based, as the option "comment PAGE:INDEX" takes it.
  a["selected_comment"] =
      view.comments.selection
          ? json::Value(json::Object{{"index", integer(view.comments.selection->second + 1)},
                                     {"page", integer(view.comments.selection->first + 1)}})
          : json::Value(nullptr);
  // The selected picture signature's drag preview: whether its layers, its background and the
  // hold after a move are there (none without layers).
  const auto& layers = view.signature_preview.layers;
  // The hold is read from the layers, so the whole entry is null when there are none, not an
  // object of false values.
  a["signature_preview"] =
      layers ? json::Value(json::Object{{"background", json::Value(layers->background != nullptr)},
                                        {"hold", json::Value(layers->hold)}})
             : json::Value(nullptr);
  // The link tool's selected link: its page from 1 and its index among the page's annotations.
  a["selected_link"] =
      view.selected_link
          ? json::Value(json::Object{{"index", integer(view.selected_link->index)},
                                     {"page", integer(view.selected_link->page + 1)}})
          : json::Value(nullptr);
  // The in-place tool: the selected page image (page from 1, index among the page's images, its
  // user-space box as last read) and the open line editor (page from 1, paragraph index).
  json::Value image_value;
  if (const auto& image = view.inplace.image) {
    const auto found = view.inplace.content.pages.find(image->page);
    json::Object o{{"index", integer(image->index)}, {"page", integer(image->page + 1)}};
    // The page's content may not be in the map, or its image list may be shorter than the selected
    // index. The selection is then still reported by page and index, just without a box.
    if (found != view.inplace.content.pages.end() && image->index < found->second.images.size()) {
      const auto& b = found->second.images[image->index].bbox;
      o["box"] = json::Value(json::Array{number(b[0]), number(b[1]), number(b[2]), number(b[3])});
    }
    image_value = json::Value(std::move(o));
  }
  a["selected_image"] = std::move(image_value);
  a["line_editor"] =
      view.inplace.editor
          ? json::Value(json::Object{{"page", integer(view.inplace.editor->page + 1)},
                                     {"paragraph", integer(view.inplace.editor->line)},
                                     {"text", json::Value(view.inplace.editor->text)}})
          : json::Value(nullptr);
  // The selection of whole pages, separate from the single current page reported as page.
  json::Array selected;
  for (const std::size_t page : view.selected_pages) selected.push_back(integer(page + 1));
  a["selected_pages"] = json::Value(std::move(selected));
  const auto& c = view.canvas_rect;
  a["viewport"] = rect_value(c.x0, c.y0, c.x1, c.y1);
  // Rounded to whole percent, so a zoom of 1.256 gives 126. A value that is not finite becomes
  // null, since converting it to an integer is undefined.
  const double percent = std::round(static_cast<double>(view.zoom) * 100);
  a["zoom_percent"] = std::isfinite(percent) ? json::Value(static_cast<std::int64_t>(percent))
                                             : json::Value(nullptr);
  return json::Value(std::move(a));
}

// Holds only a reference to the application, so it must not outlive it. The channel's handle
// creates one for a request and drops it afterwards, so nothing may be remembered here from one
// request to the next.
class AppHost final : public Host {
 public:
  explicit AppHost(FolvexApp& app) : app_(app) {}

  // The application's own error text is passed on unchanged. On success the answer echoes the key
  // and value as they were given, not the option as it was stored.
  Reply set(std::string_view key, std::string_view value) override {
    if (auto done = app_.set_option(key, value); !done) return std::unexpected(done.error());
    return json::Value(json::Object{{"set", json::Value(key)}, {"value", json::Value(value)}});
  }

  Reply open(std::string_view path) override {
    // A file already open comes forward in its tab.
    if (const auto tab = app_.tab_of_file(std::filesystem::path(std::string(path)))) {
      // The same call as for a new file, but answered separately: no tab is added in this case, so
      // the count of views below could not tell it from a failure.
      app_.open_path(std::filesystem::path(std::string(path)));
      return json::Value(json::Object{{"open", json::Value(path)},
                                      {"password_prompt", json::Value(false)},
                                      {"already_open", json::Value(true)}});
    }
    // Opening reports no result of its own, so success is read from what changed: one more view
    // than before, or a password prompt waiting. With 2 views before, 3 after means that the file
    // opened.
    const std::size_t tabs = app_.views.size();
    app_.open_path(std::filesystem::path(std::string(path)));
    const bool prompt = app_.password_prompt.has_value();
    if (app_.views.size() > tabs || prompt)
      return json::Value(
          json::Object{{"open", json::Value(path)}, {"password_prompt", json::Value(prompt)}});
    // The message the user sees explains the failure best; the general text serves only when there
    // is none.
    if (app_.toast) return std::unexpected(app_.toast->text);
    return std::unexpected(fmt::format("couldn't open {}", path));
  }

  // True means that the window has been told to close, false that the user is being asked about
  // unsaved work first. In the second case nothing is shut down, so the user can still cancel.
  bool quit(w::Frame& frame) override {
    if (app_.any_unsaved_work()) {
      app_.close_prompt = ClosePrompt::quit();
      // A request from outside brings no input event with it, so a new frame is asked for to show
      // the prompt.
      frame.request_redraw();
      return false;
    }
    app_.shutdown_recovery();
    // Set before the close command is sent, so that the confirmation is already in place when the
    // window acts on it.
    app_.quit_confirmed = true;
    frame.send(w::ViewportCommand::close());
    return true;
  }

  json::Value state() override {
    json::Object s;
    // An active index past the last view counts as home too, which keeps the indexing on the next
    // line within the list.
    const bool home = !app_.active_view || *app_.active_view >= app_.views.size();
    s["active"] = home ? json::Value(nullptr) : active_view(app_.views[*app_.active_view]);
    s["close_prompt"] = json::Value(app_.close_prompt.has_value());
    // The combine page belongs to home, so it is not reported as showing while a document is in
    // front, even if its files are still staged.
    const bool combine_showing = home && app_.combine_active();
    // Files are listed by name in their staged order; the expanded list holds the same names for
    // the files that are open in the grid, matched by id because two files can share a name.
    json::Array staged, selected, expanded;
    for (const auto& file : app_.combine_files) {
      staged.push_back(json::Value(file.name));
      if (app_.combine.expanded.contains(file.id)) expanded.push_back(json::Value(file.name));
    }
    for (const std::size_t position : app_.combine_selection()) selected.push_back(integer(position));
    json::Array thumbnails;
    for (const auto& state : app_.combine_thumbnails())
      thumbnails.push_back(json::Value(combine_grid::debug_text(state)));
    json::Value preview(nullptr);
    // Holds the file name, the page and the render state, in that order; the page is counted from
    // 1 for the report.
    if (const auto shown = app_.combine_preview())
      preview = json::Value(json::Object{
          {"file", json::Value(std::get<0>(*shown))},
          {"page", integer(std::get<1>(*shown) + 1)},
          {"render", json::Value(combine_grid::debug_text(std::get<2>(*shown)))}});
    s["combine"] = json::Value(json::Object{
        {"expanded", json::Value(std::move(expanded))}, {"files", json::Value(std::move(staged))},
        {"preview", std::move(preview)}, {"selected", json::Value(std::move(selected))},
        {"showing", json::Value(combine_showing)}, {"thumbnails", json::Value(std::move(thumbnails))},
        {"view", json::Value(app_.combine_view == combine_ui::View::Grid ? "grid" : "list")},
        {"zoom", number(app_.combine_zoom)}});
    s["default_mode"] = json::Value(mode_name(app_.default_mode));
    s["dialog"] = app_.dialog ? json::Value(dialog_text(*app_.dialog)) : json::Value(nullptr);
    s["docking"] = docking::write_workspace(app_.workspace);
    json::Array documents;
    // The session looks up the document behind each view, and a view without one is left out. The
    // tab value is the view's own index, so it can skip a number: with views 0, 1 and 2 and no
    // document for 1, the list holds tabs 0 and 2.
    for (std::size_t i = 0; i < app_.views.size(); ++i) {
      const auto* doc = app_.session.find(app_.views[i].doc);
      if (!doc) continue;
      documents.push_back(json::Value(json::Object{
          {"active", json::Value(app_.active_view == i)},
          {"dirty", json::Value(doc->unsaved)},
          {"doc", integer(doc->id.value)},
          {"name", json::Value(doc->name)},
          {"pages", integer(app_.views[i].page_count)},
          {"path", doc->path ? json::Value(*doc->path) : json::Value(nullptr)},
          // The rest of the opening (every page's summary, the field list, the layout) is still
          // being read on its worker: the notice bar and page geometry may change once it lands.
          {"summary_pending", json::Value(doc->pending_summary != nullptr)},
          {"tab", integer(i)}}));
    }
    s["documents"] = json::Value(std::move(documents));
    // Filled side by side, so that the same position in both lists belongs to the same frame.
    json::Array wall, cpu;
    for (const FrameWork::Frame& f : app_.frame_work.recent) {
      wall.push_back(number(f.wall_ms));
      cpu.push_back(number(f.cpu_ms));
    }
    // From a command's file dialog until the window has taken its answer.
    s["file_dialog"] = json::Value(app_.pickers.busy());
    s["frame_work"] = json::Value(json::Object{
        {"cpu_ms", json::Value(std::move(cpu))},
        {"first", integer(app_.frame_work.first_kept())},
        {"wall_ms", json::Value(std::move(wall))}});
    s["home"] = json::Value(home);
    s["language"] = json::Value(app_.language);
    // Three cases: null for a closed panel, the tool group in the form Tool("name"), or AllTools
    // for an open panel without a group.
    if (!app_.panels.left_open)
      s["left_panel"] = json::Value(nullptr);
    else if (app_.left_panel.group)
      s["left_panel"] = json::Value(fmt::format("Tool(\"{}\")", *app_.left_panel.group));
    else
      s["left_panel"] = json::Value("AllTools");
    s["mode"] = json::Value(mode_text(app_.panels.mode));
    s["notice"] = app_.toast ? json::Value(app_.toast->text) : json::Value(nullptr);
    s["palette_open"] = json::Value(app_.palette_open);
    s["password_prompt"] = json::Value(app_.password_prompt.has_value());
    s["permissions_prompt"] =
        app_.owner_prompt ? json::Value(json::Object{
                                {"message", app_.owner_prompt->message
                                                ? json::Value(*app_.owner_prompt->message)
                                                : json::Value(nullptr)}})
                          : json::Value(nullptr);
    // Only one progress text is reported. Combining comes first, then the accessibility work, then
    // printing; a later one is asked for only when the earlier ones have nothing to say.
    auto notice = app_.combine_notice();
    if (!notice) notice = app_.accessibility_notice();
    if (!notice) notice = app_.print_notice();
    s["progress"] = notice ? json::Value(notice->text) : json::Value(nullptr);
    s["quick_tool"] = json::Value(quick_tool(app_.page_tool));
    s["right_panel"] = app_.panels.right ? json::Value(right_panel_name(*app_.panels.right))
                                         : json::Value(nullptr);
    // The theme is what is drawn now, Light or Dark; the preference below may also be System.
    s["theme"] = json::Value(app_.dark ? "Dark" : "Light");
    static constexpr std::array<std::string_view, 3> preferences = {"System", "Light", "Dark"};
    s["theme_preference"] =
        json::Value(preferences[static_cast<std::size_t>(app_.theme_preference)]);
    return json::Value(std::move(s));
  }

  // Answers with ran once the command has been executed, with asks when it led to the password
  // prompt instead, or with an error. A script must therefore look at the key, not just at
  // success.
  Reply command(std::string_view id) override {
    if (!commands::find(id))
      return std::unexpected(fmt::format("unknown command {} (see ui.commands)", in_quotes(id)));
    // Comes before the refusal test, so that availability is judged on the state this call leaves
    // behind.
    app_.settle_for_command(id);
    if (app_.refusal(id)) {
      // As the menus do: what the permissions password would allow asks for it instead.
      if (!app_.owner_rights_would_allow(id))
        return std::unexpected(fmt::format("{} is disabled right now", id));
      // Executed although refused, because that is what brings up the password prompt; the
      // command's own work has not been done when this answers.
      app_.execute(id);
      return json::Value(json::Object{{"asks", json::Value("permissions password")},
                                      {"command", json::Value(id)}});
    }
    // The count is taken before running, so that any difference afterwards comes from this command
    // and not from an earlier refusal.
    const std::uint64_t refused = app_.file_dialogs_refused;
    app_.execute(id);
    // Its file dialog was refused: a script that reads only this answer must learn it too.
    if (app_.file_dialogs_refused != refused)
      return std::unexpected(fmt::format(
          "{} showed no file dialog: another one is still open (ui.state's file_dialog is true "
          "until it has ended)",
          id));
    return json::Value(json::Object{{"ran", json::Value(id)}});
  }

  // Lists each command of the table with its present availability. Enabled and reason come from
  // one refusal lookup, so they cannot contradict each other: a reason is given exactly when the
  // command is disabled.
  json::Value commands() override {
    json::Array entries;
    for (const commands::CommandSpec& spec : commands::COMMANDS) {
      // Why a disabled command is refused, as its menu entry says it.
      const auto refused = app_.refusal(spec.id);
      entries.push_back(json::Value(json::Object{
          {"enabled", json::Value(!refused)},
          {"id", json::Value(spec.id)},
          {"label", json::Value(spec.label)},
          {"menu", spec.menu ? json::Value(*spec.menu) : json::Value(nullptr)},
          {"reason", refused ? json::Value(*refused) : json::Value(nullptr)},
          {"shortcut",
           // As the menus name it: Ctrl+S here, the symbols only where the window acts as on macOS.
           spec.shortcut
               ? json::Value(folvex_ui::commands::shortcut_label(ImGui::GetCurrentContext(),
                                                                    *spec.shortcut))
               : json::Value(nullptr)}}));
    }
    // Added by hand after the table's entries and always enabled. It describes its parameters in
    // params and has no menu, reason or shortcut, so a reader of the list must not expect those
    // keys on each entry.
    entries.push_back(json::Value(json::Object{
        {"enabled", json::Value(true)},
        {"id", json::Value("ui.dock")},
        {"label", json::Value("Arrange Panel")},
        {"params", json::Value("action, or operation/panel; move: target/zone/before; "
                               "float/moveFloating: rect; resizeSplit: path/size; "
                               "setStackOpen: open; resizeStack: height")}}));
    return json::Value(json::Object{{"commands", json::Value(std::move(entries))}});
  }

 private:
  FolvexApp& app_;
};

}  // namespace

// Callers get only the Host interface, which keeps AppHost private here; the application must stay
// alive as long as the returned object.
std::unique_ptr<Host> app_host(FolvexApp& app) { return std::make_unique<AppHost>(app); }

}  // namespace folvex_ui::control
