// Running commands chosen in the interface, embedded files, and addresses for the browser.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "folvex/engine/catalog.h"
#include "folvex/engine/commands.h"
#include "folvex/engine/links.h"
#include "folvex/render/inspect/attachments.h"
#include "folvex/ui/app.h"
#include "folvex/ui/panels/left_panel.h"
#include "folvex/ui/editing/editing.h"

extern char** environ;

namespace folvex_ui {

namespace {

const folvex_engine::catalog::ToolItem* catalogue_tool(std::string_view id) {
  for (const auto& section : folvex_engine::catalog::SECTIONS) {
    for (const auto& group : section.groups) {
      for (const auto& item : group.items) {
        if (item.id == id) return &item;
      }
    }
  }
  return nullptr;
}

std::string_view requester_label(UrlRequester who) {
  switch (who) {
    case UrlRequester::Link: return i18n::t("A link");
    case UrlRequester::Button: return i18n::t("A button");
    case UrlRequester::Script: return i18n::t("A script");
  }
  return i18n::t("A link");
}

}  // namespace

void FolvexApp::run_command(std::string_view id) {
  const auto* spec = folvex_engine::commands::find(id);
  const auto* tool = catalogue_tool(id);
  if (spec) {
    using Rule = folvex_engine::commands::Enable::Rule;
    if (tool && !active_view && spec->enable.rule() != Rule::Always) {
      // A tool that works on a document, chosen from Home: ask for the file first, in a
      // dialog titled with what will be done to it.
      auto request = pickers::request_for(pickers::Use::OpenForCommand);
      std::string title = i18n::menu_label(id, spec->label);
      if (title.ends_with("\u2026")) title.resize(title.size() - std::string_view("\u2026").size());
      request.title = std::move(title);
      ask(std::move(request), std::nullopt,
          ask_one([command = std::string(id)](FolvexApp& app, std::filesystem::path path) {
            app.open_then_run(path, command);
          }));
      return;
    }
    execute(id);
    return;
  }
  // A catalogue item that no command carries yet says so by its label.
  if (tool) {
    toast = Toast{panels::item_tooltip(*tool), 0};
    return;
  }
  notify_fmt("{command} isn't available in this version", {{"command", id}});
}

std::string attachment_file_name(std::string_view name) {
  std::string out = plain_file_name(name);
  return out.empty() ? std::string("attachment") : out;
}

std::string plain_file_name(std::string_view name) {
  // The name comes from the document: keep only its last component, so that it cannot point
  // a dialog or a write at another folder, and no control characters.
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out.push_back(c);
  }
  if (out == "." || out == "..") out.clear();
  return out;
}

void FolvexApp::attachment_action(folvex_engine::DocId id, std::size_t index, bool open) {
  settle_document(id);
  const auto* record = session.find(id);
  if (!record || index >= record->info.attachments.size()) return;
  const auto& attachment = record->info.attachments[index];
  auto data = folvex_render::inspect::attachment_data(record->bytes, record->password, attachment);
  if (!data) {
    notify_fmt("Couldn't read {name}: {e}", {{"name", attachment.name}, {"e", data.error()}});
    return;
  }
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*data));
  const std::string name = attachment.name;
  if (open) {
    auto opened = open_bytes_with_focus(name, std::move(bytes), std::nullopt, true);
    if (!opened) notify_fmt("Couldn't open {name}: {e}", {{"name", name}, {"e", opened.error()}});
    return;
  }
  pickers::UseArgs args;
  args.name = attachment_file_name(name);
  ask(pickers::request_for(pickers::Use::SaveAttachment, args), std::nullopt,
      ask_one([bytes = std::move(bytes)](FolvexApp& app, std::filesystem::path target) {
        auto written = editing::write_atomically(target.string(), *bytes);
        if (written) {
          app.notify_fmt("Saved {name}", {{"name", pickers::display_text(target)}});
        } else {
          app.notify_fmt("Couldn't save: {e}", {{"e", written.error().text}});
        }
      }));
}

void FolvexApp::request_document_url(std::string_view address, UrlRequester requester) {
  auto checked = folvex_engine::links::document_url(address);
  if (checked) {
    if (!link_prompt) link_prompt = std::pair{std::move(*checked), requester};
    return;
  }
  using Kind = folvex_engine::links::BlockedLink::Kind;
  const bool mail = checked.error().kind == Kind::MailAttachment ||
                    checked.error().kind == Kind::MailEncoded;
  const auto reason = checked.error().message();
  notify_fmt(mail ? "{who} in this document tried to open an address Folvex won't open: {e}."
                  : "{who} in this document tried to open an address Folvex won't open: {e}. "
                    "Only web (http, https) and email (mailto) links open from documents.",
             {{"who", requester_label(requester)}, {"e", reason}});
}

std::expected<void, std::string> FolvexApp::open_url(std::string_view address) {
  // The address goes to the desktop's opener as one argument, never through a shell; a leading
  // "-" would be read as an option of the opener.
  if (address.empty()) return std::unexpected("the address is empty");
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return std::unexpected("the address contains control characters");
  }
  if (address.front() == '-') return std::unexpected("the address starts with \"-\"");
  std::string program = "xdg-open";
  std::string arg(address);
  char* argv[] = {program.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(fmt::format("couldn't start xdg-open: {}", std::strerror(rc)));
  // The opener returns on its own; a named thread collects it so that no zombie is left.
  try {
    std::thread([pid] {
      try {
        pthread_setname_np(pthread_self(), "folvex-open-url");
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      } catch (...) {
      }
    }).detach();
  } catch (...) {
    int status = 0;
    ::waitpid(pid, &status, WNOHANG);
  }
  return {};
}

}  // namespace folvex_ui
