// Files dropped on the window: onto the organiser grid they are inserted as pages at the drop
// position (waiting up to a second of input time for the grid to report it), onto the Combine
// tab they are staged, anywhere else they are opened (those that fail named in one notice).
#include <algorithm>
#include <filesystem>

#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/app/organize_frame.h"
#include "folvex/ui/canvas/organize.h"
#include "app/frame_steps.h"
#include "base/utf8.h"

namespace folvex_ui {

namespace frame_steps {

namespace {

constexpr double drop_wait_seconds = 1.0;

std::string item_name(const std::filesystem::path& path) {
  const auto file = path.filename();
  if (file.empty() || file == "." || file == "..") return "dropped.pdf";
  return utf8::lossy(file.native());
}

bool is_absolute_path(const std::filesystem::path& path) { return path.native().starts_with('/'); }

// The organiser grid of the active view takes dropped files.
bool grid_ready(FolvexApp& app) {
  const canvas::DocView* view = app.active();
  if (!view || !view->organize || app.dialog) return false;
  return canvas::may_organise(app, view->doc);
}

std::optional<folvex_cos::bytes::SharedBuffer> read_or_say(FolvexApp& app,
                                                          const std::filesystem::path& path,
                                                          const std::string& name) {
  auto bytes = read_document_file(path);
  if (!bytes) {
    app.notify_fmt("Couldn't read {name}: {e}", {{"name", name}, {"e", bytes.error()}});
    return std::nullopt;
  }
  return *bytes;
}

}  // namespace

void grid_drop(FolvexApp& app, Frame& frame) {
  if (!app.grid_drop) return;
  if (!grid_ready(app) || app.active()->doc != app.grid_drop->document) {
    app.grid_drop.reset();
    app.notify_tr("The document changed while you were choosing a file, so nothing was changed.");
    return;
  }
  const std::optional<std::size_t> position = app.active()->drop_at;
  if (!position && frame.input().time < app.grid_drop->not_before) {
    frame.request_redraw();
    return;
  }
  GridDrop drop = std::move(*app.grid_drop);
  app.grid_drop.reset();
  const std::size_t count = app.session.find(drop.document)->info.pages.size();
  HeldInsert held;
  held.position = std::min(position.value_or(count), count);
  // The items that could not be read or made into pages are named together at the end.
  std::vector<OpenFailure> failures;
  const auto failed = [&](const std::string& name, std::string said) {
    failures.push_back(OpenFailure{name, said, said});
  };
  for (DroppedItem& item : drop.files) {
    folvex_cos::bytes::SharedBuffer bytes = item.bytes;
    if (item.path) {
      auto read = read_document_file(*item.path);
      if (!read) {
        failures.push_back(FolvexApp::read_failure(item.name, read.error()));
        continue;
      }
      bytes = std::move(*read);
    }
    auto pdf = folvex_engine::Session::convert_to_pdf(item.name, bytes);
    if (!pdf) {
      failed(item.name, pdf.error().message());
      continue;
    }
    if (auto pages = folvex_engine::Session::page_count_of(item.name, pdf->bytes); !pages) {
      failed(item.name, pages.error().message());
      continue;
    }
    held.files.push_back({item.name, pdf->bytes});
  }
  app.report_open_failures(failures);
  // Inserted as chosen files are: a file that forbids copying its pages asks for its password.
  held.passwords.resize(held.files.size());
  app.insert_held(std::move(held));
}

void dropped_files(FolvexApp& app, Frame& frame) {
  const std::vector<std::filesystem::path> files = frame.input().dropped_files;
  if (files.empty()) return;
  if (grid_ready(app)) {
    std::vector<DroppedItem> items;
    for (const auto& file : files) {
      DroppedItem item{item_name(file), std::nullopt, nullptr};
      if (is_absolute_path(file)) {
        item.path = file;
      } else {
        auto bytes = read_or_say(app, file, item.name);
        if (!bytes) continue;
        item.bytes = std::move(*bytes);
      }
      items.push_back(std::move(item));
    }
    if (!items.empty()) {
      frame.request_redraw();
      app.grid_drop = GridDrop{std::move(items), app.active()->doc,
                               frame.input().time + drop_wait_seconds};
    }
    return;
  }
  if (!app.active() && app.combine.open && app.combine.current) {
    for (const auto& file : files) {
      if (is_absolute_path(file)) {
        std::error_code ec;
        if (std::filesystem::is_directory(file, ec)) app.add_folder_to_combine(file, true);
        else app.use_paths(stage_on_combine, {file});
        continue;
      }
      const std::string name = item_name(file);
      if (auto bytes = read_or_say(app, file, name))
        app.use_files(stage_on_combine, {{name, std::move(*bytes)}});
    }
    return;
  }
  // Every item that did not open is named together: one notice would hide the one before.
  std::vector<OpenFailure> failures;
  for (const auto& file : files) {
    if (is_absolute_path(file)) {
      if (auto failed = app.open_path_or_failure(file)) failures.push_back(std::move(*failed));
      continue;
    }
    const std::string name = item_name(file);
    auto bytes = read_document_file(file);
    if (!bytes) {
      failures.push_back(FolvexApp::read_failure(name, bytes.error()));
      continue;
    }
    const folvex_cos::bytes::SharedBuffer kept = *bytes;
    auto opened = app.open_bytes_with_focus(name, std::move(*bytes), std::nullopt, true);
    if (!opened) failures.push_back(FolvexApp::open_failure(name, kept, opened.error()));
  }
  app.report_open_failures(failures);
}

}  // namespace frame_steps

}  // namespace folvex_ui
