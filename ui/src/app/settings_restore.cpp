// Reading the settings document back into a fresh state, value by value: a value that passes its
// check replaces the state's, a value that fails is dropped and the rest is still read.
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "folvex/ui/app.h"
#include "folvex/ui/sign_ui/digital_id.h"
#include "app/settings_names.h"
#include "base/text_util.h"

namespace folvex_ui {

namespace json = folvex_platform::json;

namespace {

// An enumeration's name, or an object with that name as its one member holding null.
template <std::size_t N>
std::optional<std::size_t> enum_value(const json::Value* v,
                                      const std::array<std::string_view, N>& names) {
  if (!v) return std::nullopt;
  std::string_view name;
  if (const auto* s = v->string()) {
    name = *s;
  } else if (const auto* o = v->object(); o && o->size() == 1 && o->begin()->second.is_null()) {
    name = o->begin()->first;
  } else {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

std::optional<bool> boolean(const json::Value* v) {
  if (!v || !v->boolean()) return std::nullopt;
  return *v->boolean();
}

std::optional<std::uint64_t> unsigned_of(const json::Value* v) {
  if (!v) return std::nullopt;
  if (const auto* u = v->unsigned_integer()) return *u;
  if (const auto* i = v->integer(); i && *i >= 0) return static_cast<std::uint64_t>(*i);
  return std::nullopt;
}

const std::string* string_of(const json::Value* v) { return v ? v->string() : nullptr; }

// A number as the 32-bit float the state keeps; too large becomes infinite.
std::optional<float> finite_float(const json::Value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  const double d = v->number();
  const float f = std::fabs(d) > std::numeric_limits<float>::max() ? INFINITY
                                                                   : static_cast<float>(d);
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

std::optional<RecentFile> recent_record(const json::Value& v) {
  const auto* name = string_of(v.find("name"));
  const auto* path = string_of(v.find("path"));
  const auto pages = unsigned_of(v.find("pages"));
  const auto size = unsigned_of(v.find("size"));
  if (!v.object() || !name || !path || !pages || !size) return std::nullopt;
  return RecentFile{*name, *path, *pages, *size};
}

// Unicode scalar values of UTF-8 text, cut to the first n.
std::string first_chars(std::string_view s, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

constexpr std::array<float, 5> min_widths = {120, 110, 60, 80, 100};
constexpr float max_width = 4000;

}  // namespace

void FolvexApp::restore(std::string_view text) {
  using namespace settings_names;
  // The depth limit stops hostile nesting before any reader (or the tree's writer) recurses.
  json::Repeats repeats;
  auto parsed = json::parse(text, max_settings_depth, repeats);
  if (!parsed) return;
  static const json::Value null_value;
  const json::Value& doc = parsed->object() ? *parsed : null_value;
  const auto get = [&](std::string_view key) { return doc.find(key); };

  if (const auto* d = get("docking")) {
    auto ws = docking::read_workspace(*d);
    if (ws && ws->validate()) {
      workspace = std::move(*ws);
      const auto left = boolean(get("docking_left_open"));
      panels.left_open = left ? *left : workspace.layout.contains(docking::Panel::tools);
      constexpr std::array<std::string_view, 10> rights = {
          "Comments",    "Bookmarks",  "Pages",         "Fields", "Layers",
          "Attachments", "Signatures", "Accessibility", "Search", "Compare"};
      const auto r = enum_value(get("docking_right"), rights);
      panels.right = r ? std::optional(static_cast<RightPanel>(*r)) : std::nullopt;
      // Stores written before the Compare tab was left out of them: no comparison comes back.
      if (panels.right == RightPanel::Compare) panels.right.reset();
    }
  }

  // Combine columns: always applied.
  {
    const json::Value* columns = get("combine_columns");
    const json::Value* order = columns ? columns->find("order") : nullptr;
    std::array<combine_ui::SortKey, 5> fallback = {
        combine_ui::SortKey::Name, combine_ui::SortKey::Pages, combine_ui::SortKey::Size,
        combine_ui::SortKey::Modified, combine_ui::SortKey::Warnings};
    combine_order = fallback;
    if (order && order->array() && order->array()->size() == 5) {
      std::array<combine_ui::SortKey, 5> read{};
      unsigned seen = 0;
      bool ok = true;
      for (std::size_t i = 0; i < 5 && ok; ++i) {
        const auto k = enum_value(&(*order->array())[i], COLUMNS);
        if (!k || (seen & (1u << *k))) ok = false;
        else {
          seen |= 1u << *k;
          read[i] = static_cast<combine_ui::SortKey>(*k);
        }
      }
      if (ok) combine_order = read;
    }
    combine_widths.reset();
    const json::Value* widths = columns ? columns->find("widths") : nullptr;
    if (widths && widths->array() && widths->array()->size() == 5) {
      std::array<float, 5> w{};
      bool ok = true;
      for (std::size_t i = 0; i < 5 && ok; ++i) {
        const auto f = finite_float(&(*widths->array())[i]);
        if (!f) ok = false;
        else w[i] = std::clamp(*f, min_widths[i], max_width);
      }
      if (ok) combine_widths = w;
    }
  }
  if (const auto* s = string_of(get("combine_view"))) {
    if (*s == "grid") combine_view = combine_ui::View::Grid;
    if (*s == "list") combine_view = combine_ui::View::List;
  }
  if (const auto z = finite_float(get("combine_zoom"))) combine_zoom = std::clamp(*z, 0.6f, 2.0f);

  if (const auto* r = get("recent"); r && r->array()) {
    // A bad element is skipped alone, so that one damaged entry does not erase the list at the
    // next save; and only the first max_recent entries' files are looked at.
    std::vector<RecentFile> kept;
    std::size_t looked = 0;
    for (const auto& element : *r->array()) {
      if (looked == max_recent) break;
      auto record = recent_record(element);
      if (!record) continue;
      ++looked;
      struct stat info {};
      if (::stat(record->path.c_str(), &info) == 0) kept.push_back(std::move(*record));
    }
    recent = std::move(kept);
  }
  if (const auto b = boolean(get("reopen_last_session"))) reopen_last_session = *b;
  if (const auto* s = get("last_session"); s && s->object()) {
    session_to_reopen = last_session::LastSession::from_json(*s);
  } else {
    session_to_reopen = {};
  }
  if (const auto* p = get("pinned_folders"); p && p->array()) {
    std::vector<std::string> folders;
    for (const auto& element : *p->array()) {
      if (!element.string()) continue;
      auto folder = folders_ui::clean(*element.string());
      if (!folder) continue;
      if (std::find(folders.begin(), folders.end(), *folder) != folders.end()) continue;
      if (folders.size() == folders_ui::max_pinned) break;
      folders.push_back(std::move(*folder));
    }
    pinned.folders = std::move(folders);
    pinned.listings.clear();
    pinned.expanded.clear();
    pinned.dirty = true;
  }
  if (const auto t = enum_value(get("theme"), THEMES)) {
    set_theme_preference(static_cast<ThemePreference>(*t));
  }
  if (const auto s = enum_value(get("scroll_speed"), SCROLL_SPEEDS)) {
    scroll_speed = static_cast<ScrollSpeed>(*s);
  }
  constexpr std::array<std::string_view, 5> modes = {"all", "read", "edit", "convert", "sign"};
  if (const auto m = enum_value(get("default_mode"), modes)) default_mode = static_cast<Mode>(*m);
  if (const auto* s = string_of(get("default_layout"))) {
    if (const auto l = canvas::try_parse_layout(*s)) view_defaults.layout = *l;
  }
  if (const auto b = boolean(get("highlight_fields"))) view_defaults.highlight_fields = *b;
  if (const auto b = boolean(get("comments_panel_closed"))) panels.comments_closed = *b;
  if (const auto* s = string_of(get("default_zoom"))) {
    if (auto d = canvas::ViewDefaults::with_zoom(view_defaults, *s)) view_defaults = *d;
  }
  if (const auto* s = string_of(get("language"))) {
    if (const auto code = i18n::normalize_pref(*s)) language = std::string(*code);
  }
  if (const auto b = boolean(get("flatten_fill_sign"))) flatten_fill_sign = *b;
  {
    const auto scale = finite_float(get("ui_scale"));
    ui_scale = scale && *scale >= 0.5f && *scale <= 3.0f ? scale : std::nullopt;
  }
  if (const auto* s = string_of(get("date_format"))) (void)session.set_date_format(*s);
  if (const auto* s = string_of(get("date_language"))) (void)session.set_date_language(*s);
  if (const auto* s = string_of(get("author"))) {
    const auto trimmed = text::trim(*s);
    if (!trimmed.empty()) comment_prefs.author = first_chars(trimmed, comments::max_author_chars);
  }
  if (const auto* v = get("comment_styles")) comment_prefs.styles = comments::read_styles(*v);
  if (const auto* ids = get("digital_ids"); ids && ids->array()) {
    // As with the recent list, one bad entry is dropped alone.
    std::vector<sign_ui::DigitalIdEntry> read;
    const auto repeated = sign_ui::stored_id_duplicates(text);
    for (std::size_t i = 0; i < ids->array()->size(); ++i) {
      // The tree keeps one value of a key named twice; such an entry is refused whole.
      if (i < repeated.size() && repeated[i]) continue;
      if (auto id = sign_ui::read_entry((*ids->array())[i])) read.push_back(std::move(*id));
    }
    digital_ids = std::move(read);
  }
  if (const auto b = boolean(get("javascript"))) session.javascript_off = !*b;

  {
    auto slots = fill_sign::read_slots(get);
    saved_signature = std::move(slots.signature);
    saved_initials = std::move(slots.initials);
  }
  // The trusted certificates, one PEM text each; a text that does not read is skipped.
  if (const auto* list = get("trusted"); list && list->array()) {
    std::vector<folvex_sign::x509::Certificate> trusted;
    for (const auto& element : *list->array()) {
      const auto* pem = element.string();
      if (!pem) continue;
      const auto* data = reinterpret_cast<const std::uint8_t*>(pem->data());
      if (auto read = folvex_sign::x509::load_certificates({data, pem->size()}))
        for (auto& c : *read) trusted.push_back(std::move(c));
    }
    session.set_trusted_certificates(std::move(trusted));
  }
  // The custom stamps: an element that names a key twice is not read.
  {
    constexpr std::string_view under = "/custom_stamps/";
    std::vector<std::string> within;
    for (const auto& at : repeats)
      if (at.starts_with(under)) within.push_back(at.substr(under.size() - 1));
    custom_stamps = stamps_ui::decode(get("custom_stamps"), within);
  }
  // The user's actions: a missing or unreadable list leaves none (no earlier list is kept).
  user_actions = actions_ui::decode_all(get("actions"));
  // Values whose readers are not part of this program yet are kept exactly as stored.
  for (const auto key : KEPT)
    if (const auto* v = get(key)) kept_settings.insert_or_assign(std::string(key), *v);
}

}  // namespace folvex_ui
