#pragma once
// The session of open documents: opening file bytes into records, refreshing a record after its
// parsed document changed, and the render-only settings (layers shown, comments hidden).
// Everything here runs on the thread that owns the session.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/document.h"
#include "folvex/engine/neighbours.h"
#include "folvex/engine/scope.h"
#include "folvex/render/inspect.h"

namespace folvex_engine {

// Every stream the engine decodes while opening stops at 1 GiB.
constexpr std::uint64_t open_stream_limit = 1073741824;

struct Session {
  std::vector<Document> documents;          // in opening order
  std::optional<std::string> date_format;   // absent: "m/d/yyyy"
  std::optional<std::string> date_language; // absent: English
  std::uint64_t last_id = 0;                // the last id handed out
  bool javascript_off = false;
  // The libraries that answer for annotations, content, forms, XFA and signatures.
  std::shared_ptr<const Neighbours> neighbours = unavailable_neighbours();

  // Opens file bytes into a new record and returns its id. A crash anywhere in the work gives
  // the unreadable-file error "reading it failed unexpectedly ({})" and stores nothing.
  std::expected<DocId, folvex_render::OpenError> open(std::string name,
                                                      std::optional<std::string> path,
                                                      folvex_cos::bytes::SharedBuffer bytes,
                                                      std::optional<std::string> password);
  // The same work without the outer crash guard.
  std::expected<DocId, folvex_render::OpenError>
  open_unguarded(std::string name, std::optional<std::string> path,
                 folvex_cos::bytes::SharedBuffer bytes, std::optional<std::string> password);

  // The first record with this id, or null.
  Document *find(DocId id);
  const Document *find(DocId id) const;

  // Rebuilds everything derived from the parsed document; nothing changes on failure.
  std::expected<void, EditError> refresh(Document &record);
  // Rebuilds what a change of that scope can have altered.
  std::expected<void, EditError> refresh_scoped(Document &record, Scope scope);

  // Each answers whether anything changed.
  bool set_layer_visible(DocId id, std::size_t layer, bool on);
  bool set_layer_state(DocId id, std::span<const folvex_render::inspect::LayerStateChange> actions,
                       bool keep_radio_groups);
  bool set_hide_comments(DocId id, bool hide);

  // Dates, in the session's format and language unless overridden; failures are the message.
  std::expected<void, std::string> set_date_format(std::string_view text);
  std::expected<void, std::string> set_date_language(std::optional<std::string_view> code);
  // Today in local time.
  dates::Day today() const;
  std::expected<std::string, std::string>
  today_text(std::optional<std::string_view> format = std::nullopt,
             std::optional<std::string_view> language = std::nullopt) const;
  // As today_text, refused when the text cannot be written into a PDF's WinAnsi text.
  std::expected<std::string, std::string>
  today_text_for_pdf(std::optional<std::string_view> format = std::nullopt,
                     std::optional<std::string_view> language = std::nullopt) const;
  // The local time as a PDF date with its UTC offset.
  std::string signing_date() const;
  // Seconds since 1970; 0 when the clock reads earlier.
  static std::uint64_t now_secs();
};

// Test seam: called at the named step of every opening and refresh; a test lets it throw to
// stand for a crash there.
enum class OpenStep : std::uint8_t {
  Parse,     // inside the object layer's parse for editing
  Summarise, // just before the summary is built (opening and full refresh)
};
using OpenHook = void (*)(OpenStep step);
void set_open_hook_for_testing(OpenHook hook);

} // namespace folvex_engine
