// Per-context records: a short list keyed by context (a process has one or two), each dropped
// by a shutdown hook of its context so that a later context at the same address starts clean.
#include "look/theme_memory.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace folvex_ui::theme::detail {
namespace {

struct Entry {
  ImGuiContext* gui = nullptr;
  ContextMemory memory;
  ImGuiContextHook hook;
};

// UI thread only: every context is used by the thread that draws with it.
std::vector<std::unique_ptr<Entry>>& entries() {
  static std::vector<std::unique_ptr<Entry>> list;
  return list;
}

void forget(ImGuiContext* gui, ImGuiContextHook*) {
  std::erase_if(entries(), [gui](const std::unique_ptr<Entry>& e) { return e->gui == gui; });
}

}  // namespace

const ContextMemory* find_memory(ImGuiContext* gui) {
  for (const auto& e : entries()) {
    if (e->gui == gui) return &e->memory;
  }
  return nullptr;
}

ContextMemory& memory_of(ImGuiContext* gui) {
  for (auto& e : entries()) {
    if (e->gui == gui) return e->memory;
  }
  auto entry = std::make_unique<Entry>();
  entry->gui = gui;
  entry->hook.Type = ImGuiContextHookType_Shutdown;
  entry->hook.Callback = forget;
  ImGui::AddContextHook(gui, &entry->hook);
  entries().push_back(std::move(entry));
  return entries().back()->memory;
}

}  // namespace folvex_ui::theme::detail
