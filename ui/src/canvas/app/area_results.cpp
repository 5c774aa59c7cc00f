// The document area's work around the page body: the notice's inputs and buttons, the page
// tool's flags for the stages, and the body's results in their fixed order.
#include "canvas/app/area_results.h"

#include <algorithm>
#include <string>
#include <utility>

#include "folvex/engine/commands.h"
#include "folvex/engine/document.h"
#include "folvex/ui/app.h"

namespace folvex_ui::canvas {

namespace ri = folvex_render::inspect;
using Kind = PageTool::Kind;
using folvex_engine::commands::certification_refusal;
using folvex_engine::commands::Enable;

namespace {

std::optional<std::string> notice_attribute(const folvex_sign::x509::Name& name,
                                            std::string_view oid) {
  for (const auto& [type, value] : name.attributes)
    if (type == oid) return value;
  return std::nullopt;
}

// A validated signature as the notice words it: its verdict, and who signed with whose
// certificate.
NoticeSignature notice_signature(const folvex_engine::SignatureInfo& entry) {
  NoticeSignature out;
  out.is_signed = entry.is_signed;
  out.certification = entry.certified;
  out.status = static_cast<int>(entry.status);
  if (const auto& cert = entry.signer_certificate) {
    constexpr std::string_view organisation = "2.5.4.10", common_name = "2.5.4.3";
    out.subject = NoticeSignature::Name{cert->subject.display_name(),
                                        notice_attribute(cert->subject, organisation),
                                        notice_attribute(cert->subject, common_name)};
    out.issuer = NoticeSignature::Name{cert->issuer.display_name(),
                                       notice_attribute(cert->issuer, organisation),
                                       notice_attribute(cert->issuer, common_name)};
  }
  return out;
}

}  // namespace

NoticeInputs notice_inputs(const folvex_engine::Document& doc, const DocView& view) {
  NoticeInputs in;
  for (const auto& entry : *doc.signatures) in.signatures.push_back(notice_signature(entry));
  if (const auto sec = doc.security_summary()) {
    in.secured = true;
    in.permissions = static_cast<std::uint32_t>(sec->permissions);
    in.open_without_restrictions = sec->full_rights;
  }
  in.repair_log = doc.repair_log();
  if (doc.info.xfa) in.xfa = *doc.info.xfa ? NoticeInputs::Xfa::Dynamic : NoticeInputs::Xfa::Static;
  in.xfa_notes = doc.xfa_notes;
  if (doc.xfa_report)
    in.xfa_layout = NoticeInputs::LaidOut{doc.xfa_report->pages, doc.xfa_report->fields,
                                          doc.xfa_report->notes};
  in.xfa_laying_out = doc.pending_summary && doc.info.xfa == true && !doc.xfa_report;
  for (const auto& note : doc.info.notes)
    if (note.starts_with(xfa_layout_failed)) {
      in.xfa_failure = note;
      break;
    }
  in.field_count = doc.info.fields.size();
  in.only_push_buttons = std::ranges::all_of(
      doc.info.fields, [](const ri::Field& f) { return f.kind == ri::FieldKind::PushButton; });
  if (!doc.info.notes.empty()) in.warning = doc.info.notes.front();
  in.dismissed = view.notice_dismissed;
  return in;
}

void carry_out_notice(FolvexApp& app, DocView& view, NoticeAction action) {
  switch (action) {
    case NoticeAction::None: return;
    case NoticeAction::SignaturePanel: app.choose_right_panel(RightPanel::Signatures); return;
    case NoticeAction::Details: app.dialog = Dialog::properties(PropsTab::Advanced); return;
    case NoticeAction::Security: app.dialog = Dialog::properties(PropsTab::Security); return;
    case NoticeAction::ToggleFields:
      view.highlight_fields = !view.highlight_fields;
      app.view_defaults.highlight_fields = view.highlight_fields;
      return;
    case NoticeAction::Dismiss: view.notice_dismissed = true; return;
  }
}

StageTool stage_tool(const PageTool& tool, bool preparing) {
  using comments::CommentTool;
  StageTool s;
  s.select = tool.kind == Kind::Select;
  s.column = tool.kind == Kind::ColumnSelect;
  s.fill_sign = tool.kind == Kind::FillSign;
  switch (tool.kind) {
    case Kind::MarqueeZoom:
    case Kind::Snapshot: s.area = AreaTool::Marquee; break;
    case Kind::Sign: s.area = AreaTool::Signature; break;
    case Kind::EnhanceCamera: s.area = AreaTool::Corners; break;
    default: break;
  }
  switch (tool.kind) {
    case Kind::Redact:
    case Kind::ColumnSelect: s.text_drag = true; break;
    case Kind::Select: s.text_drag = !preparing; break;
    case Kind::Comment: {
      const auto c = tool.comment;
      s.text_drag = c == CommentTool::Highlight || c == CommentTool::Underline ||
                    c == CommentTool::StrikeOut || c == CommentTool::Squiggly ||
                    c == CommentTool::Replace;
      break;
    }
    default: s.text_drag = false;
  }
  return s;
}

MarkOutcome mark_outcome(Marker marker) {
  switch (marker) {
    case Marker::Highlight: return MarkOutcome::Highlight;
    case Marker::Redact: return MarkOutcome::RedactionMarks;
    case Marker::Other: break;
  }
  return MarkOutcome::Dropped;
}

namespace {

constexpr float min_snapshot_side = 2.0f;  // points; a click or a sliver copies nothing

// The snapshot tool's finished area: copied to the clipboard when it is at least 2 × 2 points,
// with the outcome in the toast.
void carry_out_snapshot(FolvexApp& app, DocView& view, const PageTool& tool) {
  if (tool.kind != Kind::Snapshot || !view.finished_area) return;
  const FinishedArea area = *std::exchange(view.finished_area, std::nullopt);
  if (area.rect.width() < min_snapshot_side || area.rect.height() < min_snapshot_side) return;
  const auto at = std::ranges::find_if(app.views, [&](const DocView& v) { return &v == &view; });
  if (at == app.views.end()) return;
  const auto index = static_cast<std::size_t>(at - app.views.begin());
  const auto copied =
      app.snapshot(index, area.page, {area.rect.x0, area.rect.y0, area.rect.x1, area.rect.y1});
  if (!copied) {
    app.notify_fmt("Couldn't take the snapshot: {e}", {{"e", copied.error()}});
    return;
  }
  const std::string w = std::to_string(copied->first), h = std::to_string(copied->second);
  app.notify_fmt("The selected area has been copied ({w} × {h} pixels)", {{"w", w}, {"h", h}});
}

bool permits(const folvex_engine::Document& doc, std::uint32_t bit) {
  if (!doc.editor) return false;
  const auto sec = doc.security_summary();
  return !sec || sec->full_rights || (static_cast<std::uint32_t>(sec->permissions) & bit) != 0;
}

// A click (or a rectangle too small to read as a drag) zooms in around its centre.
constexpr float min_marquee_side = 6.0f;
constexpr float click_zoom_step = 1.5f;

// The marquee of the zoom tool: a drawn rectangle fills the canvas, a click zooms in.
void zoom_to_marquee(DocView& view, const FinishedArea& area) {
  const Rect& r = area.screen;
  if (r.width() >= min_marquee_side && r.height() >= min_marquee_side) {
    view.zoom_to_rect(r);
  } else {
    view.zoom_at(std::min(view.zoom * click_zoom_step, max_zoom), r.centre());
  }
}

// The drawn signature area: the tool has done its one use and signing starts with it.
void sign_in_area(FolvexApp& app, const SignatureRect& area, PageTool& tool) {
  const bool certify = tool.certify;
  tool = PageTool::plain(Kind::Select);
  app.start_signing(static_cast<std::size_t>(area.page), area.rect, std::nullopt, certify);
}

}  // namespace

// A certification forbids what breaks it, whatever the security settings allow.
bool comments_may_change(const folvex_engine::Document& doc) {
  return permits(doc, 32u) && !certification_refusal(Enable::Annotate, doc);
}

bool content_may_change(const folvex_engine::Document& doc) {
  return permits(doc, 8u) && !certification_refusal(Enable::Modify, doc);
}

bool pages_may_change(const folvex_engine::Document& doc) {
  return permits(doc, 8u | 1024u) && !certification_refusal(Enable::Organize, doc);
}

PageToolsCx page_tools_cx(const FolvexApp& app, const folvex_engine::Document& doc) {
  using Tool = PageToolsCx::Tool;
  PageToolsCx cx;
  const PageTool& tool = app.page_tool;
  switch (tool.kind) {
    case Kind::Crop:
      cx.tool = Tool::Crop;
      cx.allowed = pages_may_change(doc);
      return cx;
    case Kind::Redact:
      cx.tool = Tool::Redact;
      cx.allowed = content_may_change(doc);
      return cx;
    case Kind::Stamp:
      cx.tool = Tool::Stamp;
      // The palette's stamps are the annotation library's kinds, in the same order.
      cx.stamp = static_cast<folvex_annot::StampKind::Value>(tool.stamp);
      if (cx.stamp.is_dynamic()) cx.by_line = app.session.stamp_by_line(app.comment_prefs.author);
      break;
    case Kind::CustomStamp:
      cx.tool = Tool::CustomStamp;
      if (tool.custom_stamp < app.custom_stamps.size()) {
        const auto& stamp = app.custom_stamps[tool.custom_stamp];
        cx.custom.emplace(stamp.name, folvex_engine::MarkFile{stamp.file, stamp.data, stamp.page});
      }
      break;
    default: return cx;
  }
  cx.allowed = comments_may_change(doc);
  cx.author = app.comment_prefs.author;
  return cx;
}

bool filling_may_happen(const folvex_engine::Document& doc) {
  return permits(doc, 256u | 32u) && !certification_refusal(Enable::FillForm, doc);
}

comments::ActiveTool comment_tool_of(const PageTool& tool) {
  using K = comments::ActiveTool::Kind;
  switch (tool.kind) {
    case Kind::Select: return {K::Select};
    case Kind::Comment: return {K::Comment, tool.comment};
    case Kind::FillSign: return {K::FillSign};
    default: return {K::Other};
  }
}

void carry_out_body(FolvexApp& app, DocView& view, const std::optional<ri::LinkTarget>& link,
                    std::optional<folvex_engine::Edit> comment_edit, SelectionKeys keys,
                    ToolRequests requests) {
  PageTool tool = app.page_tool;
  // Keys: without a comment gesture, Escape clears the selected comment, and with a comment
  // tool and none selected returns to Select. The snapshot tool stays on for one area after
  // another, so Escape is the way out of it (with the rectangle being drawn, if any).
  if (!keys.text_focus && keys.escape) {
    const bool had = view.comments.selection.has_value();
    view.comments.selection.reset();
    if (tool.kind == Kind::Comment && !had) tool = PageTool::plain(Kind::Select);
    if (tool.kind == Kind::Snapshot) {
      view.area_drag.reset();
      view.finished_area.reset();
      tool = PageTool::plain(Kind::Select);
    }
  }
  // Delete removes the selected comment where comments may be changed; it replaces an edit
  // queued earlier and not yet applied. Fields and links are deleted with their tools.
  if (!keys.text_focus && keys.erase && view.comments.selection) {
    const auto* doc = app.session.find(view.doc);
    if (doc && comments_may_change(*doc)) {
      const auto [page, index] = *std::exchange(view.comments.selection, std::nullopt);
      app.queued_edits.insert_or_assign(
          view.doc.value,
          QueuedEdit{folvex_engine::Edit{folvex_engine::edits::DeleteComment{page, index}}});
    }
  }
  // The selected link of the link tool: Delete or Backspace deletes it, else Escape lets it go.
  if (!keys.text_focus && tool.kind == Kind::Link && view.selected_link) {
    if (keys.erase) {
      const LinkRef link = *std::exchange(view.selected_link, std::nullopt);
      view.last_link_click.reset();
      app.queued_edits.insert_or_assign(
          view.doc.value,
          QueuedEdit{folvex_engine::Edit{folvex_engine::edits::DeleteLink{link.page, link.index}}});
    } else if (keys.escape) {
      view.selected_link.reset();
    }
  }
  // A stamp placed, or a crop drawn, ends the tool's one use.
  using folvex_engine::edits::SetPageBox;
  const auto* box = comment_edit ? std::get_if<SetPageBox>(&comment_edit->value) : nullptr;
  if (requests.stamp_placed || (tool.kind == Kind::Crop && box && box->box == 1))
    tool = PageTool::plain(Kind::Select);
  // 1. The comment request: the edit of a finished gesture replaces one not yet applied.
  if (comment_edit)
    app.queued_edits.insert_or_assign(view.doc.value, QueuedEdit{std::move(*comment_edit)});
  // 2. The link action.
  if (link) {
    const auto* doc = app.session.find(view.doc);
    if (const auto* d = std::get_if<ri::Destination>(&link->value)) {
      if (doc) view.go_to_dest(d->page, d->view, doc->info.pages);
    } else if (const auto* u = std::get_if<ri::LinkTarget::Uri>(&link->value)) {
      app.request_document_url(u->uri, UrlRequester::Link);
    } else if (const auto* l = std::get_if<ri::LinkTarget::SetLayerState>(&link->value)) {
      if (app.session.set_layer_state(view.doc, l->changes, l->preserve_rb)) view.invalidate_content();
    } else {
      const auto& a = std::get<ri::LinkTarget::Action>(link->value);
      app.notify_fmt("A link's {s} action isn't run in this version", {{"s", a.type}});
    }
  }
  // 3. The snapshot tool's area.
  carry_out_snapshot(app, view, tool);
  // 4. The marquee of the zoom tool.
  if (tool.kind == Kind::MarqueeZoom && view.finished_area) zoom_to_marquee(view, *view.finished_area);
  view.finished_area.reset();
  // 5. The signature area.
  if (const auto area = std::exchange(view.signature_area, std::nullopt))
    sign_in_area(app, *area, tool);
  // 6. Signature fields come with their tool.
  // 7. The tool is written back.
  app.page_tool = tool;
  // 8. The attach tool's point: the file is asked for.
  if (const auto attach = std::exchange(view.comments.attach_request, std::nullopt))
    app.attach_file_comment(attach->first, attach->second);
  // 9., 10. The field requests are served with the form's results.
  // 11. The link tool's requests: a drawn rectangle, or a link to edit.
  if (const auto drawn = std::exchange(view.pending_link_rect, std::nullopt)) {
    app.open_link_props(drawn->page, std::array<double, 4>{drawn->low[0], drawn->low[1],
                                                           drawn->high[0], drawn->high[1]},
                        false, 0);
  }
  if (const auto link = std::exchange(view.link_props_request, std::nullopt))
    app.open_link_props(link->page, std::nullopt, true, link->index);
  // 12. Marked text: the redaction tool's quadrilaterals become one mark (the highlight tool
  // marks its text in the comment step). A frame that reset the tool marks nothing.
  if (auto marked = std::exchange(view.pending_redaction, std::nullopt)) {
    const Marker marker = app.page_tool.kind == Kind::Redact ? Marker::Redact : Marker::Other;
    if (mark_outcome(marker) == MarkOutcome::RedactionMarks) {
      app.queued_edits.insert_or_assign(
          view.doc.value,
          QueuedEdit{app.redact_prefs.mark(marked->first, std::move(marked->second),
                                           app.comment_prefs.author,
                                           std::exchange(view.pending_redaction_text, {}))});
    }
  }
  // 16. The crop tool's double click: the page boxes of that page.
  if (requests.page_boxes) {
    view.set_current_page(*requests.page_boxes);
    app.execute("page.boxes");
  }
}

}  // namespace folvex_ui::canvas
