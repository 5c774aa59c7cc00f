// Opening documents into tabs, the password prompts, the recent list and closing tabs.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "folvex/create/create.h"
#include "folvex/engine/open_first.h"
#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/app/zoom_snap.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/first_render.h"
#include "folvex/ui/editing/editing.h"

namespace folvex_ui {

namespace {

constexpr std::string_view incorrect_password = "Incorrect password. Try again.";

// Closes the descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A large file's buffer is asked to be backed by large pages before it is first touched: filling
// it then costs a few page faults instead of one per 4 KiB, which is most of reading a large
// file. Only a hint; the kernel may decline.
void back_with_large_pages(const void* data, std::size_t size) {
  constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
  if (size < 2 * large) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + large - 1) & ~(large - 1);
  const std::uintptr_t last = (begin + size) & ~(large - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

std::string display_name(const std::filesystem::path& path) {
  const auto file = path.filename();
  const auto text = file.empty() || file == "." || file == ".." ? path.string() : file.string();
  return text;
}

std::expected<folvex_cos::bytes::SharedBuffer, std::string> read_document_file(
    const std::filesystem::path& path) {
  return read_regular_file(path, max_open_file_bytes, true);
}

std::expected<folvex_cos::bytes::SharedBuffer, std::string> read_regular_file(
    const std::filesystem::path& path, std::uint64_t limit, bool follow_links) {
  // Opening without blocking and looking before reading: a FIFO would wait forever for a
  // writer, and a device such as /dev/zero never ends.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW))};
  if (file.fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return std::unexpected(std::string(std::strerror(errno)));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
  const auto too_large = [limit] {
    return std::unexpected(fmt::format("the file is larger than {} bytes", limit));
  };
  if (static_cast<std::uint64_t>(info.st_size) > limit) return too_large();
  folvex_cos::bytes::Buffer bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  back_with_large_pages(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (true) {
    if (got == bytes.size()) {
      // The file may have grown since it was measured: a small read tells before the buffer
      // grows, so that a file read whole is not followed by a doubled, cleared buffer.
      std::array<std::uint8_t, 4096> probe{};
      const auto more = ::read(file.fd, probe.data(), probe.size());
      if (more < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(std::string(std::strerror(errno)));
      }
      if (more == 0) break;
      if (bytes.size() >= limit + 1) return too_large();
      bytes.resize(std::min<std::uint64_t>(limit + 1,
                                           std::max<std::size_t>(bytes.size() * 2, 4096)));
      const auto taken = std::min<std::size_t>(static_cast<std::size_t>(more), bytes.size() - got);
      std::copy_n(probe.begin(), taken, bytes.begin() + static_cast<std::ptrdiff_t>(got));
      got += taken;
      if (taken < static_cast<std::size_t>(more)) return too_large();
      continue;
    }
    const auto n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return too_large();
  bytes.resize(got);
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(bytes));
}

namespace {

// Each view whose record is still being read: its page sizes as the view lays them out, and the
// record's change count (a form laid out on the opening's thread changes the document).
struct PendingView {
  std::size_t view;
  std::vector<std::pair<float, float>> sizes;
  std::uint64_t changes;
};
using LaidOut = std::vector<PendingView>;

std::vector<std::pair<float, float>> page_sizes(const folvex_render::inspect::DocInfo& info) {
  std::vector<std::pair<float, float>> sizes;
  sizes.reserve(info.pages.size());
  for (const auto& p : info.pages) sizes.emplace_back(p.view_width, p.view_height);
  return sizes;
}

LaidOut laid_out_pending(const FolvexApp& app) {
  LaidOut laid_out;
  for (std::size_t v = 0; v < app.views.size(); ++v) {
    const auto* record = app.session.find(app.views[v].doc);
    if (record && record->pending_summary)
      laid_out.push_back(PendingView{v, page_sizes(record->info), record->changes});
  }
  return laid_out;
}

// The views whose pages were read since `before`.
void follow_pages(FolvexApp& app, const LaidOut& before) {
  for (const auto& [v, sizes, changes] : before) {
    auto& view = app.views[v];
    const auto* record = app.session.find(view.doc);
    if (!record) continue;
    if (record->info.pages.size() != view.page_count || record->changes != changes) {
      view.document_changed(record->info);
    } else if (page_sizes(record->info) != sizes) {
      view.pages_resized(record->info.pages);
    }
  }
}

}  // namespace

std::optional<std::size_t> FolvexApp::tab_of_file(const std::filesystem::path& path) const {
  const std::string wanted = last_session::absolute(path.string());
  const auto file = editing::stamp_of(path.string());
  for (std::size_t i = 0; i < views.size(); ++i) {
    const auto* record = session.find(views[i].doc);
    if (!record || !record->path) continue;
    if (last_session::absolute(*record->path) == wanted) return i;
    // Another name of the same file: a link, or a path spelt differently.
    if (file)
      if (const auto shown = editing::stamp_of(*record->path); shown && shown->same_file(*file))
        return i;
  }
  return std::nullopt;
}

void FolvexApp::open_path(const std::filesystem::path& path) {
  if (auto failed = open_path_or_failure(path)) report_open_failures({std::move(*failed)});
}

std::optional<OpenFailure> FolvexApp::open_path_or_failure(const std::filesystem::path& path) {
  // A second tab of one file would save over the first one's work: the open tab comes forward.
  if (const auto tab = tab_of_file(path)) {
    active_view = *tab;
    // Opened once more all the same: its recent entry goes to the top.
    const auto entry = std::find_if(recent.begin(), recent.end(),
                                    [&](const RecentFile& r) { return r.path == path.string(); });
    if (entry != recent.end()) std::rotate(recent.begin(), entry, entry + 1);
    return std::nullopt;
  }
  const auto name = display_name(path);
  auto bytes = read_document_file(path);
  if (!bytes) return read_failure(name, bytes.error());
  const folvex_cos::bytes::SharedBuffer kept = *bytes;
  auto opened = open_bytes_with_focus(name, std::move(*bytes), path.string(), true);
  if (!opened) return open_failure(name, kept, opened.error());
  return std::nullopt;
}

std::expected<void, std::string> FolvexApp::open_bytes_with_focus(
    std::string name, folvex_cos::bytes::SharedBuffer bytes, std::optional<std::string> path,
    bool focus) {
  const auto kind = folvex_create::source_kind(name, bytes ? std::span<const std::uint8_t>(*bytes)
                                                            : std::span<const std::uint8_t>{});
  if (kind == folvex_create::SourceKind::Image || kind == folvex_create::SourceKind::Text) {
    const std::optional<std::size_t> before = active_view;
    const auto dot = name.rfind('.');
    std::string title = fmt::format("{}.pdf", dot == std::string::npos ? name : name.substr(0, dot));
    auto converted = folvex_engine::Session::convert_to_pdf(name, bytes);
    auto opened = open_created_bytes(
        std::move(title),
        converted ? std::expected<folvex_cos::bytes::SharedBuffer, std::string>(converted->bytes)
                  : std::unexpected(converted.error().message()));
    if (!focus && opened) active_view = before;
    return opened;
  }
  return try_open(std::move(name), std::move(path), std::move(bytes), std::nullopt, focus);
}

std::expected<void, std::string> FolvexApp::try_open(std::string name,
                                                     std::optional<std::string> path,
                                                     folvex_cos::bytes::SharedBuffer bytes,
                                                     std::optional<std::string> password,
                                                     bool focus) {
  const bool gave_password = password.has_value();
  // A tab that opens in front starts drawing its first page beside the reading of the file.
  folvex_engine::FirstRender first;
  if (focus) {
    first = [defaults = view_defaults, seen = canvas_seen,
             cap = texture_maker ? texture_maker->max_side() : std::uint32_t{4096},
             hand = page_tool.kind == PageTool::Kind::Hand](
                const folvex_render::inspect::PageInfo& page, std::size_t count) {
      return canvas::early_request(defaults, page, count, seen, cap, hand);
    };
  }
  // The rest of the summary is read on its own thread; the logic step takes it in.
  auto id = folvex_engine::open_drawing_first(session, name, path, bytes, std::move(password), first,
                                              folvex_engine::OpenRest::Later);
  if (!id) {
    using Kind = folvex_render::OpenError::Kind;
    if (id.error().kind == Kind::PasswordRequired || id.error().kind == Kind::WrongPassword) {
      PasswordPrompt prompt;
      prompt.name = std::move(name);
      prompt.path = std::move(path);
      prompt.bytes = std::move(bytes);
      prompt.focus = focus;
      if (gave_password && id.error().kind == Kind::WrongPassword) {
        prompt.message = std::string(i18n::t(incorrect_password));
      }
      // One prompt shows at a time; later files wait their turn instead of replacing it.
      if (password_prompt) {
        waiting_prompts.push_back(std::move(prompt));
      } else {
        password_prompt = std::move(prompt);
      }
      return {};
    }
    return std::unexpected(id.error().message());
  }
  const auto* record = session.find(*id);
  if (!record) return std::unexpected("the document could not be opened");

  const Mode effective = launch_mode.value_or(default_mode);
  if (focus && !panels.right && effective != Mode::Read) {
    // The comments and bookmarks come with the rest of the summary.
    if (record->pending_summary) {
      panel_choice_waits.push_back(*id);
    } else {
      choose_opening_panel(*record);
    }
  }
  // The document's declared initial view is applied here once its reader exists; until then
  // every document opens with the defaults.
  views.push_back(canvas::DocView::make(*id, record->info, view_defaults));
  if (path) note_file_of(*id, *path);
  if (focus) active_view = views.size() - 1;

  if (focus) {
    if (launch_mode) {
      panels.mode = *launch_mode;
    } else if (panels.mode != default_mode) {
      const bool left_before = panels.left_open;
      select_mode(default_mode);
      panels.left_open = left_before;
    }
    start_document_mode(panels.mode);
  }
  if (path) {
    std::erase_if(recent, [&](const RecentFile& r) { return r.path == *path; });
    recent.insert(recent.begin(), RecentFile{name, *path, record->info.pages.size(),
                                             static_cast<std::uint64_t>(bytes->size())});
    if (recent.size() > max_recent) recent.resize(max_recent);
  }
  // The scripts the document ran while opening.
  drain_js(*id);
  return {};
}

void FolvexApp::choose_opening_panel(const folvex_engine::Document& record) {
  if (!record.info.annotations.empty()) {
    panels.right = RightPanel::Comments;
  } else if (!record.info.outline.empty()) {
    panels.right = RightPanel::Bookmarks;
  }
}

bool FolvexApp::take_summaries() {
  // Most frames while a large file is read find nothing new: its page sizes are copied for the
  // comparison only when something arrived.
  bool changed = false;
  if (session.summaries_arrived()) {
    const auto before = laid_out_pending(*this);
    changed = session.take_summaries();
    if (changed) follow_pages(*this, before);
  }
  std::erase_if(panel_choice_waits, [&](folvex_engine::DocId id) {
    const auto* record = session.find(id);
    if (record && record->pending_summary) return false;
    if (record && !panels.right && panels.mode != Mode::Read) choose_opening_panel(*record);
    return true;
  });
  return changed;
}

void FolvexApp::settle_document(folvex_engine::DocId id) {
  const auto* record = session.find(id);
  if (!record || !record->pending_summary) return;
  const auto before = laid_out_pending(*this);
  session.settle(id);
  follow_pages(*this, before);
  take_summaries();
}

bool FolvexApp::summaries_pending() const {
  return std::ranges::any_of(session.documents,
                             [](const folvex_engine::Document& d) { return d.pending_summary != nullptr; });
}

void FolvexApp::show_next_prompt() {
  if (password_prompt || waiting_prompts.empty()) return;
  password_prompt = std::move(waiting_prompts.front());
  waiting_prompts.pop_front();
}

void FolvexApp::submit_password(std::optional<std::string> password) {
  if (!password_prompt) return;
  PasswordPrompt prompt = std::move(*password_prompt);
  password_prompt.reset();
  if (!password) {
    // A recovered copy whose password was not given stays in the folder for the next start.
    show_next_prompt();
    return;
  }
  const auto views_before = views.size();
  auto result = try_open(prompt.name, prompt.path, prompt.bytes, std::move(password), prompt.focus);
  if (!result) {
    notify_fmt("Couldn't open {name}: {e}", {{"name", prompt.name}, {"e", result.error()}});
  } else if (views.size() == views_before && password_prompt) {
    // Wrong again: the new prompt for the same file keeps what the old one carried.
    password_prompt->recovery = std::move(prompt.recovery);
    password_prompt->command = std::move(prompt.command);
  } else {
    if (prompt.recovery && views.size() > views_before) finish_recovery(*prompt.recovery);
    if (prompt.command && active()) execute(*prompt.command);
  }
  show_next_prompt();
}

void FolvexApp::open_recent(const std::string& path) {
  for (std::size_t i = 0; i < views.size(); ++i) {
    const auto* record = session.find(views[i].doc);
    if (record && record->path == path) {
      active_view = i;
      return;
    }
  }
  open_path(path);
}

void FolvexApp::open_dialog() {
  pick(pickers::Purpose::Open, pickers::request_for(pickers::Use::Open), false);
}

void FolvexApp::close_tab(std::size_t index) {
  if (index >= views.size()) return;
  const auto id = views[index].doc;
  views.erase(views.begin() + static_cast<std::ptrdiff_t>(index));
  queued_edits.erase(id.value);
  file_stamps.erase(id.value);
  forget_recovery(id);
  // The snapshot renderer holds its own parse of the file until it is told.
  if (page_renderers_) page_renderers_->forget(id.value);
  if (auto retiring = session.close(id)) closing_pools.push_back(std::move(*retiring));
  closed_since_release = true;
  if (views.empty()) {
    active_view.reset();
  } else if (active_view) {
    if (*active_view > index) {
      --*active_view;
    } else if (*active_view == index) {
      active_view = std::min(index, views.size() - 1);
    }
  }
}

void FolvexApp::reopen_last_files(const std::vector<std::filesystem::path>& given) {
  const auto remembered = std::exchange(session_to_reopen, last_session::LastSession{});
  if (!reopen_last_session) return;
  // Files given on the command line and files whose recovery copy is offered open from there.
  std::vector<std::string> skip;
  for (const auto& path : given) skip.push_back(last_session::absolute(path.string()));
  for (const auto& meta : recovered)
    if (meta.path) skip.push_back(last_session::absolute(*meta.path));
  auto aside = std::exchange(password_prompt, std::nullopt);
  const auto waiting_before = waiting_prompts.size();
  std::optional<std::size_t> active_tab;
  for (const auto& [path, page] : remembered.files) {
    if (std::find(skip.begin(), skip.end(), path) != skip.end()) continue;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const bool shown = std::any_of(views.begin(), views.end(), [&](const canvas::DocView& v) {
      const auto* record = session.find(v.doc);
      return record && record->path && last_session::absolute(*record->path) == path;
    });
    if (shown) continue;
    const auto before = views.size();
    const bool prompt_before = password_prompt.has_value();
    open_path(path);
    if (views.size() > before) {
      views.back().go_to_page(static_cast<std::size_t>(page));
      if (remembered.active == path) active_tab = views.size() - 1;
    } else if (password_prompt && !prompt_before) {
      // Only the first protected file asks; later ones are not reopened.
      if (aside) password_prompt.reset();
      else aside = std::exchange(password_prompt, std::nullopt);
    }
    while (waiting_prompts.size() > waiting_before) waiting_prompts.pop_back();
  }
  if (aside) password_prompt = std::move(aside);
  if (active_tab) active_view = active_tab;
}

last_session::LastSession FolvexApp::open_session() const {
  last_session::LastSession out;
  for (std::size_t i = 0; i < views.size() && out.files.size() < last_session::max_files; ++i) {
    const auto* record = session.find(views[i].doc);
    if (!record || !record->path) continue;
    auto path = last_session::absolute(*record->path);
    if (active_view == i) out.active = path;
    out.files.emplace_back(std::move(path), views[i].page);
  }
  return out;
}

}  // namespace folvex_ui
