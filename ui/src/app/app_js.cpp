// What document scripts produced, carried out for the user, and the three ways the user starts
// script work: the console, a form button and field detection.
#include <fmt/format.h>

#include <type_traits>
#include <variant>

#include "folvex/engine/links.h"
#include "folvex/ui/app.h"
#include "folvex/ui/base/log.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "base/text_util.h"

namespace folvex_ui {

namespace {

// Looks for the first tab, in tab order, that shows the document, and gives null when no tab does;
// callers must cope with that. The pointer leads into app.views itself, so it is good only while
// that list stays unchanged.
canvas::DocView* first_view_of(FolvexApp& app, folvex_engine::DocId id) {
  for (canvas::DocView& view : app.views)
    if (view.doc == id) return &view;
  return nullptr;
}

// Field values a script changed show at once.
void refresh_view(FolvexApp& app, canvas::DocView* view) {
  // A missing view or a document the session no longer holds simply means there is nothing to
  // refresh.
  if (!view) return;
  if (const auto* record = app.session.find(view->doc)) view->document_changed(record->info);
}

}  // namespace

// Common end of the console, button and drained script paths. The order is what the user sees:
// notes go to the log, printed lines to the console, errors after them, then the requests run, and
// the last alert becomes the toast. A script that prints "a" and reports error "b" leaves "a",
// then "Error: b".
void FolvexApp::handle_js(folvex_engine::DocId id, folvex_engine::js::JsOutput output) {
  if (output.empty()) return;
  for (const std::string& note : output.notes) log::warn("folvex_ui::edits", note);
  for (std::string& line : output.console) js_console.append(std::move(line));
  for (const std::string& error : output.errors)
    js_console.append(i18n::fmt(i18n::t("Error: {}"), {{"", error}}));
  // May be null when no tab shows the document. Then page jumps are skipped, while the other
  // requests still run.
  canvas::DocView* view = first_view_of(*this, id);
  for (const folvex_js::Request& request : output.requests) {
    // The branches have no final else, so a request type without one compiles and does nothing
    // here. A new kind of request needs its own branch to take effect.
    std::visit(
        [&](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, folvex_js::Request::Print>) {
            open_print();
          } else if constexpr (std::is_same_v<R, folvex_js::Request::GoToPage>) {
            if (view) view->go_to_page(static_cast<std::size_t>(r.page));
          } else if constexpr (std::is_same_v<R, folvex_js::Request::LaunchUrl>) {
            // Nothing opens at this point: the address is checked and at most becomes a link
            // prompt. That prompt is set only when none is pending, so of two accepted addresses
            // from one script the first stays and the second is dropped.
            request_document_url(r.address, UrlRequester::Script);
          } else if constexpr (std::is_same_v<R, folvex_js::Request::SubmitForm>) {
            // Without a button name the toast speaks of the form itself.
            notify_submit(std::nullopt, r.address);
          } else if constexpr (std::is_same_v<R, folvex_js::Request::Save>) {
            run_command("file.save_as");
          }
          // Reset form was applied by the engine; focus and beep are ignored.
        },
        request.value);
  }
  // One toast at a time: the last alert wins, over any toast a request set.
  if (!output.alerts.empty()) toast = Toast{std::move(output.alerts.back()), 0};
}

// Sends nothing; it only picks one of four toasts, by whether a button is named and whether the
// address passes the check. An accepted address is shown in its checked form, and for a refused
// one only the reason appears, not the address.
void FolvexApp::notify_submit(std::optional<std::string_view> button, std::string_view address) {
  // The address is the document's: control or direction-changing characters could make the
  // toast say something else than where the form points.
  const auto checked = folvex_engine::links::document_url(address);
  if (button) {
    if (checked)
      notify_fmt("{name} submits the form to {url}; Folvex doesn't send form data. Save the "
                 "document to keep your entries.",
                 {{"name", *button}, {"url", *checked}});
    else
      notify_fmt("{name} submits the form to an address Folvex won't open ({e}); Folvex doesn't "
                 "send form data. Save the document to keep your entries.",
                 {{"name", *button}, {"e", checked.error().message()}});
    return;
  }
  if (checked)
    notify_fmt("The form asks to be submitted to {u}; Folvex doesn't send form data. Save the "
               "document to keep your entries.",
               {{"u", *checked}});
  else
    notify_fmt("The form asks to be submitted to an address Folvex won't open ({e}); Folvex "
               "doesn't send form data. Save the document to keep your entries.",
               {{"e", checked.error().message()}});
}

// For output the session has been holding, as opposed to output returned directly by a run. With
// nothing held, handle_js returns at once.
void FolvexApp::drain_js(folvex_engine::DocId id) { handle_js(id, session.take_js_output(id)); }

// Writes to the console in a fixed order: the echoed input, what the script printed, its reported
// errors, then its own error or result last. Trimming serves the empty check and the echo alone.
void FolvexApp::run_console() {
  canvas::DocView* view = active();
  if (!view) return;
  const folvex_engine::DocId id = view->doc;
  const std::string_view trimmed = text::trim(js_console.input);
  if (trimmed.empty()) return;
  js_console.append(i18n::fmt(i18n::t("> {}"), {{"", trimmed}}));
  // The script gets the input exactly as typed.
  auto ran = session.run_javascript(id, js_console.input, std::nullopt);
  // This is a run that gave no output at all, so the message is everything there is to show. A
  // script that ran and then failed comes back with ran->error instead, and what it produced
  // before that is still handled below.
  if (!ran) {
    js_console.append(i18n::fmt(i18n::t("Error: {}"), {{"", ran.error().message()}}));
    return;
  }
  // The active view is asked for again after the run instead of reusing the pointer taken before
  // it.
  refresh_view(*this, active());
  // The braces fill JsOutput by position, so the order here must follow its members; the empty
  // last one is the notes.
  handle_js(id, {std::move(ran->alerts), std::move(ran->console), std::move(ran->requests),
                 std::move(ran->doc_errors), {}});
  // An error hides the result, and a run with neither adds no line.
  if (ran->error) js_console.append(i18n::fmt(i18n::t("Error: {}"), {{"", *ran->error}}));
  else if (ran->result) js_console.append(std::move(*ran->result));
}

void FolvexApp::run_button_script(folvex_engine::DocId doc, std::string_view field,
                                  std::string_view script) {
  // Text still being typed into a field is committed first, so the script works on current values.
  // If that fails, the script doesn't run.
  if (!commit_form_typing()) return;
  auto ran = session.run_javascript(doc, script, field);
  if (!ran) {
    notify_fmt("{field}: {e}", {{"field", field}, {"e", ran.error().message()}});
    return;
  }
  // The document is given by the caller and need not be in the active tab, so its view is searched
  // for by id.
  refresh_view(*this, first_view_of(*this, doc));
  // Unlike in run_console, the script's own error joins the list, after the document's errors, and
  // handle_js prints them all. Only a run that couldn't happen at all is told in a toast.
  std::vector<std::string> errors = std::move(ran->doc_errors);
  if (ran->error) errors.push_back(std::move(*ran->error));
  handle_js(doc, {std::move(ran->alerts), std::move(ran->console), std::move(ran->requests),
                  std::move(errors), {}});
}

void FolvexApp::detect_fields() {
  canvas::DocView* view = active();
  if (!view) return;
  auto found = session.auto_detect_fields(view->doc, {});
  if (!found) {
    notify_error(found.error().message());
    return;
  }
  // An empty result is a success with nothing added, so the view isn't refreshed.
  if (found->empty()) {
    notify_tr("No form fields were detected");
    return;
  }
  refresh_view(*this, active());
  if (found->size() == 1) notify_tr("Detected 1 form field");
  else notify_fmt("Detected {n} form fields", {{"n", fmt::format("{}", found->size())}});
}

}  // namespace folvex_ui
