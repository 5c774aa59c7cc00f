// Named options from the command line and the automation channel: one key, one text value.
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "folvex/engine/catalog.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/look/ui_scale.h"
#include "base/text_util.h"

namespace folvex_ui {

namespace {

using Result = std::expected<void, std::string>;

// Decimal digits with an optional leading "+", as a whole number.
std::expected<std::uint64_t, std::string> parse_whole(std::string_view s) {
  if (s.empty()) return std::unexpected("cannot parse integer from empty string");
  // Only one plus sign is taken off, so "+5" reads as 5 while "++5" and "-5" fail the digit check
  // below. A lone "+" leaves an empty text, which gets the invalid-digit message rather than the
  // empty one.
  if (s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::unexpected("invalid digit found in string");
  // Every character is known to be a digit before from_chars runs, so it cannot stop half way.
  // That is why its end pointer is not looked at and overflow is the one failure left to handle.
  for (char c : s) {
    if (c < '0' || c > '9') return std::unexpected("invalid digit found in string");
  }
  // The limit is that of 64 unsigned bits: 18446744073709551615 is accepted, and one more is
  // reported as too large instead of wrapping.
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec == std::errc::result_out_of_range) {
    return std::unexpected("number too large to fit in target type");
  }
  return value;
}

// A decimal number (sign, fraction, exponent, "inf", "nan").
std::expected<double, std::string> parse_decimal(std::string_view s) {
  if (s.empty()) return std::unexpected("cannot parse float from empty string");
  std::string_view body = s;
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts a leading minus but no leading plus.
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // A second sign must be refused here: for "+-5" the remaining "-5" would be read by from_chars
  // as a valid number.
  if (body.empty() || body.front() == '+' || body.front() == '-') {
    return std::unexpected("invalid float literal");
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // The whole text has to be consumed, so "12abc" and "12 " are refused. An out-of-range result
  // passes this check and is settled below, as the text itself is well formed.
  if (end != body.data() + body.size() || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
    return std::unexpected("invalid float literal");
  }
  // from_chars leaves value untouched when the number is out of range, so the result has to be
  // chosen here. strtod tells the two cases apart: 1e999 gives infinity, 1e-999 gives zero.
  if (ec == std::errc::result_out_of_range) {
    // Too large becomes infinite, too small becomes zero, as a float reader rounds.
    value = std::isinf(std::strtod(std::string(body).c_str(), nullptr)) ? HUGE_VAL : 0.0;
  }
  // The sign is put back last, so it also applies to the replaced values: "-1e999" becomes
  // negative infinity.
  return negative ? -value : value;
}

// Every trailing percent sign goes, so "50%" and "50%%" both give "50", and "%" alone gives the
// empty text that parse_decimal refuses. Spaces stay: "50 %" leaves "50 " and fails to parse.
std::string_view strip_percent(std::string_view s) {
  while (s.ends_with('%')) s.remove_suffix(1);
  return s;
}

// A decimal percentage within [low, high], finite.
std::expected<double, std::string> percentage(std::string_view value, double low, double high,
                                              std::string_view range_error) {
  // The parser's own message is passed on for text that is no number; range_error is kept for
  // numbers that parse but cannot be used.
  auto n = parse_decimal(strip_percent(value));
  if (!n) return std::unexpected(n.error());
  // Both bounds are allowed values. The finite check is needed for NaN, which compares false with
  // low and high alike and would otherwise pass as in range.
  if (!std::isfinite(*n) || *n < low || *n > high) return std::unexpected(std::string(range_error));
  return *n;
}

// Turns a panel name into the enumerator with the same position, or nothing for an unknown name.
// The comparison is exact, including case.
std::optional<RightPanel> panel_option(std::string_view value) {
  // The order of this list is its meaning: the index is cast straight to RightPanel, so "comments"
  // becomes value 0 and "search" value 8. A change to the enum's order or a new entry in its
  // middle needs the same change here.
  constexpr std::array<std::string_view, 10> names = {
      "comments", "bookmarks", "pages", "fields", "layers", "attachments", "signatures",
      "accessibility", "search", "compare"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == value) return static_cast<RightPanel>(i);
  }
  return std::nullopt;
}

// The shared refusal for options that act on a document; for the key "page" it reads "`page` needs
// an open document".
std::string needs_document(std::string_view key) {
  return fmt::format("`{}` needs an open document", key);
}

}  // namespace

namespace {

// Maps a name to a dialog in two stages: names whose dialog needs an argument, such as the
// properties tab to open on, are tested first, then the table of dialogs made from their kind
// alone. It cannot fail: a name found in neither gives the About dialog, so a misspelt name opens
// that instead of returning an error.
Dialog dialog_named(std::string_view v) {
  using K = Dialog::Kind;
  if (v == "properties") return Dialog::properties(PropsTab::Description);
  if (v == "fonts") return Dialog::properties(PropsTab::Fonts);
  if (v == "security") return Dialog::properties(PropsTab::Security);
  if (v == "advanced") return Dialog::properties(PropsTab::Advanced);
  if (v == "header-footer") return Dialog::marks_of(MarksKind::HeaderFooter);
  if (v == "watermark") return Dialog::marks_of(MarksKind::Watermark);
  if (v == "background") return Dialog::marks_of(MarksKind::Background);
  if (v == "export-image") return Dialog::export_of(ExportKind::Image);
  if (v == "export-text") return Dialog::export_of(ExportKind::Text);
  if (v == "export-all-images") return Dialog::export_of(ExportKind::AllImages);
  static constexpr std::pair<std::string_view, K> plain[] = {
      {"shortcuts", K::Shortcuts},
      {"split", K::Split},
      {"number-pages", K::NumberPages},
      {"protect", K::Protect},
      {"page-boxes", K::PageBoxes},
      {"signatures", K::Signature},
      {"sign", K::Sign},
      {"certify", K::Sign},
      {"optimize", K::Optimize},
      {"accessibility-options", K::AccessibilityOptions},
      {"recognize-text", K::RecognizeText},
      {"js-console", K::JsConsole},
      {"document-js", K::DocumentJs},
      {"preferences", K::Preferences},
      {"compare-files", K::CompareFiles},
      {"action-wizard", K::ActionWizard},
      {"pdfa", K::PdfA},
  };
  for (const auto& [name, kind] : plain) {
    if (name == v) return Dialog::plain(kind);
  }
  return Dialog::plain(K::About);
}

// The page tool an option value names.
std::expected<PageTool, std::string> quick_tool(std::string_view v, std::size_t custom_stamps,
                                                comments::CommentPrefs& prefs) {
  using K = PageTool::Kind;
  // Tools fully described by their kind. They are matched whole, before the prefixes below are
  // tried, and need no further field of PageTool.
  static constexpr std::pair<std::string_view, K> exact[] = {
      {"select", K::Select},         {"hand", K::Hand},
      {"crop", K::Crop},             {"redact", K::Redact},
      {"link", K::Link},             {"add-text", K::AddText},
      {"edit-text", K::EditText},    {"snapshot", K::Snapshot},
      {"marquee-zoom", K::MarqueeZoom}, {"column-select", K::ColumnSelect},
      {"enhance-camera", K::EnhanceCamera},
  };
  for (const auto& [name, kind] : exact) {
    if (name == v) return PageTool::plain(kind);
  }
  // Both names give the same kind of tool; only the certify flag tells them apart.
  if (v == "sign" || v == "certify") {
    PageTool tool = PageTool::plain(K::Sign);
    tool.certify = v == "certify";
    return tool;
  }
  // Shared by the branches whose lookup gives no reason of its own. It captures v by reference and
  // quotes the full option value, prefix included.
  const auto unknown = [&] { return std::unexpected(fmt::format("unknown tool {}", v)); };
  // From here on each branch sets the kind together with the one field that belongs to it, and
  // returns the tool only after its lookup succeeded.
  PageTool tool;
  // The number given to substr in these branches is the length of the prefix just tested, so the
  // two have to change together: "measure-" has 8 characters.
  if (v.starts_with("measure-")) {
    const auto m = measure_ui::tool_from_name(v.substr(8));
    if (!m) return unknown();
    tool.kind = K::Measure;
    tool.measure = *m;
    return tool;
  }
  if (v.starts_with("custom-stamp-")) {
    const auto n = parse_whole(v.substr(13));
    if (!n) return std::unexpected(fmt::format("bad stamp {}", v));
    // Custom stamps count from 0, unlike the page numbers in set_option: with two stamps,
    // custom-stamp-0 and custom-stamp-1 are accepted and custom-stamp-2 is refused. The check
    // comes before the narrowing to size_t.
    if (*n >= custom_stamps) return std::unexpected(fmt::format("there are {} custom stamps", custom_stamps));
    tool.kind = K::CustomStamp;
    tool.custom_stamp = static_cast<std::size_t>(*n);
    return tool;
  }
  if (v.starts_with("stamp-")) {
    const auto s = stamp_from_name(v.substr(6));
    if (!s) return std::unexpected(fmt::format("unknown stamp {}", v));
    tool.kind = K::Stamp;
    tool.stamp = *s;
    return tool;
  }
  if (v.starts_with("field-")) {
    // Fields are looked up by command name, so the option accepts what prepare::from_command knows
    // under "form.add."; "field-text" is looked up as "form.add.text".
    const auto f = prepare::from_command(fmt::format("form.add.{}", v.substr(6)));
    if (!f) return unknown();
    tool.kind = K::AddField;
    tool.field = *f;
    return tool;
  }
  if (v.starts_with("fill-")) {
    const auto f = fill_sign::fill_tool_from_command(fmt::format("sign.fill.{}", v.substr(5)));
    if (!f) return unknown();
    tool.kind = K::FillSign;
    tool.fill = *f;
    return tool;
  }
  // Whatever matched nothing above is tried as a comment tool, so this has to stay last. The value
  // is used whole: "note" is looked up as "comment.note".
  const auto c = comments::tool_from_command(fmt::format("comment.{}", v));
  if (!c) return unknown();
  // The choice is also recorded in the caller's comment preferences, a side effect no other branch
  // has. It happens only once the name is known to be valid.
  prefs.chose(*c);
  tool.kind = K::Comment;
  tool.comment = *c;
  return tool;
}

// Builds the list for the language error from the language table itself, "auto" first, so a
// language added to the table appears in the message without a change here.
std::string language_choices() {
  std::string out = "auto";
  for (const auto& lang : i18n::LANGUAGES) {
    out += ", ";
    out += lang.code;
  }
  return out;
}

}  // namespace

// Tries the key against one branch after another; each matching branch returns, and a key that
// matches none reaches the error at the end. An empty result means success, otherwise the text
// says why the value was refused. Branches that parse a value do so before assigning it, so a
// refused one leaves the earlier setting in place.
Result FolvexApp::set_option(std::string_view key, std::string_view value) {
  // Options come once, after the files opened: the document they speak of is read whole first.
  if (const auto* view = active()) settle_document(view->doc);
  // --- Workspace, panels and tabs ---
  if (key == "mode") {
    // An unknown mode is not an error here but falls back to AllTools, whereas default-mode
    // refuses it.
    const Mode m = parse_mode(value).value_or(Mode::AllTools);
    panels.mode = m;
    launch_mode = m;
    return {};
  }
  if (key == "default-mode") {
    const auto m = parse_mode(value);
    if (!m) return std::unexpected("default-mode must be all, read, edit, convert or sign");
    default_mode = *m;
    return {};
  }
  if (key == "tool") {
    const auto* section = folvex_engine::catalog::group(value);
    if (!section) return std::unexpected(fmt::format("unknown tool {}", value));
    // The panel is built from the key held by the catalog's section, not from the text the caller
    // passed.
    left_panel = LeftPanel::tool(section->key);
    reveal_tools();
    return {};
  }
  // Accepted with any value and without effect; without this line the key would end in the
  // unknown-option error.
  if (key == "tools") return {};
  if (key == "left") {
    // Only "closed" closes the panel. Any other text, an empty one included, opens it and queues a
    // reveal for the docking workspace.
    if (value == "closed") {
      panels.left_open = false;
    } else {
      panels.left_open = true;
      panels.reveals.push_back(docking::Panel::tools);
    }
    return {};
  }
  if (key == "panel") {
    if (value == "none") {
      panels.right.reset();
      return {};
    }
    const auto p = panel_option(value);
    if (!p) return std::unexpected(fmt::format("unknown panel {}", value));
    panels.right = *p;
    // Choosing the panel and bringing the inspector into view are separate steps; "none" above
    // needs only the first.
    panels.reveals.push_back(docking::Panel::inspector);
    return {};
  }
  if (key == "compare") {
    // The open document of that name compared with the active one, shown by the Compare tab.
    const auto* view = active();
    if (!view) return std::unexpected("compare needs an active document");
    // The views are searched in order and the first document with that name wins when several
    // share it. A view whose document has no session record is passed over.
    const auto older = std::ranges::find_if(views, [&](const canvas::DocView& v) {
      const auto* record = session.find(v.doc);
      return record && record->name == value;
    });
    if (older == views.end()) return std::unexpected(fmt::format("no open document named {}", value));
    compare_old = older->doc;
    // Copied before run_compare, which reports no result here: the comparison being unchanged
    // afterwards is how a refusal is noticed, and the toast, if there is one, supplies its reason.
    const auto was = comparison;
    run_compare();
    // A refused comparison keeps the one before and says why.
    if (comparison == was) return std::unexpected(toast ? toast->text : std::string("not compared"));
    return {};
  }
  if (key == "home") {
    active_view.reset();
    return {};
  }
  if (key == "palette") {
    palette_open = true;
    palette_query = std::string(value);
    return {};
  }
  if (key == "dialog") {
    if (value == "none") {
      dialog.reset();
      return {};
    }
    // This command runs in addition to the dialog: control goes on to dialog_named below, whereas
    // sign and certify return before it.
    if (value == "number-pages") execute("page.number");
    if (value == "sign" || value == "certify") {
      // An invisible signature on the current page, as the signing commands open it.
      const canvas::DocView* view = active();
      // Without an active view the page is 0. The level is passed only for certify; sign passes
      // none.
      start_signing_at(view ? view->page : 0, std::nullopt, std::nullopt,
                       value == "certify" ? std::optional<std::uint8_t>(sign_ui::level_form_fill)
                                          : std::nullopt);
      return {};
    }
    dialog = dialog_named(value);
    return {};
  }
  if (key == "quick") {
    // The tool is built apart and assigned only on success, so a bad name keeps the current one.
    // comment_prefs goes in by reference because choosing a comment tool updates it.
    auto tool = quick_tool(value, custom_stamp_count(), comment_prefs);
    if (!tool) return std::unexpected(tool.error());
    page_tool = *tool;
    return {};
  }

  if (key == "image-answer") {
    // Stands in for the image dialogs' answer; any text, an empty one included (see app.h).
    preset_answer_path = std::filesystem::path(std::string(value));
    return {};
  }
  if (key == "image-answers") {
    // The paths, one a line, are the image dialogs' answer; an empty value clears both presets.
    if (value.empty()) {
      // Both presets are cleared here, while a non-empty value replaces only the list and leaves
      // the single path as it was.
      preset_answer_path.reset();
      preset_answer_list.reset();
      return {};
    }
    pickers::Paths paths;
    std::string_view rest = value;
    // The loop ends when nothing is left, so a final line break adds no path: "a\n" gives one. A
    // blank line between two others does add an empty path: "a\n\nb" gives three.
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      paths.emplace_back(std::string(rest.substr(0, end)));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    preset_answer_list = std::move(paths);
    return {};
  }

  // --- The active view ---
  static constexpr std::string_view view_keys[] = {
      "page", "zoom", "find", "select", "layout", "cover", "rotate", "fields", "organize",
      "notice", "comment", "grid-zoom"};
  // The list lets the check for an active view stand in one place. A new view option needs both an
  // entry in view_keys and a branch below: without the entry it is never reached, and without the
  // branch it would report success and do nothing.
  for (const auto k : view_keys) {
    if (k != key) continue;
    auto* view = active();
    if (!view) return std::unexpected(needs_document(key));
    if (key == "page") {
      const auto n = parse_whole(value);
      if (!n) return std::unexpected(n.error());
      // Pages are counted from 1 outside and from 0 inside: "3" goes to index 2. Zero is taken as
      // the first page, since subtracting 1 from the unsigned 0 would wrap to a huge number.
      view->go_to_page(*n == 0 ? 0 : static_cast<std::size_t>(*n - 1));
    } else if (key == "zoom") {
      const auto z = parse_decimal(strip_percent(value));
      if (!z) return std::unexpected(z.error());
      // Only a finite zoom the canvas can draw; infinity or NaN would poison its geometry.
      if (!std::isfinite(*z) || *z < 8.0 || *z > 6400.0) {
        return std::unexpected("zoom must be a percentage from 8 to 6400");
      }
      // The view keeps a factor, not a percentage: "150%" becomes 1.5, and the limits correspond
      // to 0.08 and 64.
      view->set_zoom(static_cast<float>(*z / 100.0));
    } else if (key == "find") {
      // An existing search state is kept and only its query replaced. The search then has to be
      // run again, or the results would still belong to the earlier query.
      if (!view->find) view->find.emplace();
      view->find->query = std::string(value);
      view->rerun_find();
    } else if (key == "select") {
      std::vector<std::size_t> pages;
      std::string_view rest = value;
      // Empty items are refused, so an empty value or a trailing comma fails. The view is touched
      // only after the whole list was read: "2, 5" selects indexes 1 and 4, while "2,x" selects
      // nothing.
      while (true) {
        const auto comma = rest.find(',');
        const auto item = text::trim(rest.substr(0, comma));
        const auto n = parse_whole(item);
        if (!n) return std::unexpected("select: comma-separated page numbers");
        pages.push_back(*n == 0 ? 0 : static_cast<std::size_t>(*n - 1));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      view->select_and_show(std::move(pages));
    } else if (key == "layout") {
      const auto l = canvas::try_parse_layout(value);
      if (!l) return std::unexpected("layout must be continuous, single or two-up");
      view->layout = *l;
    } else if (key == "cover") {
      if (value != "on" && value != "off") return std::unexpected("cover must be on or off");
      // The order of options matters: layout=two-up has to come before cover=on. Switching the
      // cover off is accepted in any layout.
      if (value == "on" && view->layout != canvas::PageLayout::TwoUp) {
        return std::unexpected("switch to two-page view first to show the cover page");
      }
      view->cover_page = value == "on";
    } else if (key == "rotate") {
      const auto n = parse_whole(value);
      if (!n || *n % 90 != 0) return std::unexpected("rotate: 0, 90, 180 or 270");
      // Whole turns are dropped, so 450 is stored as 90 and 360 as 0. Reducing first also keeps
      // the value within 16 bits.
      view->rotation = static_cast<std::uint16_t>(*n % 360);
    } else if (key == "fields") {
      view->highlight_fields = value != "off";
    } else if (key == "organize") {
      view->organize = value != "off";
    } else if (key == "notice") {
      // The flag is the reverse of the option: "off" marks the notice as dismissed, and any other
      // value shows it again.
      view->notice_dismissed = value == "off";
    } else if (key == "comment") {
      const auto colon = value.find(':');
      if (colon == std::string_view::npos) return std::unexpected("comment: PAGE:INDEX");
      const auto page = parse_whole(text::trim(value.substr(0, colon)));
      const auto index = parse_whole(text::trim(value.substr(colon + 1)));
      if (!page || !index) return std::unexpected("comment: PAGE:INDEX");
      // Both numbers count from 1, with 0 taken as the first: "3:2" selects index 1 on page index
      // 2.
      view->comments.selection = std::pair{static_cast<std::size_t>(*page == 0 ? 0 : *page - 1),
                                         static_cast<std::size_t>(*index == 0 ? 0 : *index - 1)};
    } else if (key == "grid-zoom") {
      const auto z = percentage(value, 50, 300, "grid-zoom must be between 50 and 300");
      if (!z) return std::unexpected(z.error());
      view->grid_zoom = static_cast<float>(*z / 100.0);
    }
    return {};
  }
  if (key == "layer") {
    // The last equals sign separates name and state, so a layer's name may contain one: "a=b=off"
    // hides the layer "a=b".
    const auto eq = value.rfind('=');
    if (eq == std::string_view::npos) return std::unexpected("expected NAME=on|off");
    auto* view = active();
    if (!view) return std::unexpected(needs_document(key));
    const auto name = value.substr(0, eq);
    const auto* record = session.find(view->doc);
    if (!record) return std::unexpected(needs_document(key));
    const auto& layers = record->info.layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      if (layers[i].name != name) continue;
      // The content is invalidated only when the session reports success for the call; the option
      // succeeds either way. With layers of the same name, only the first is reached.
      if (session.set_layer_visible(view->doc, i, value.substr(eq + 1) != "off")) {
        view->invalidate_content();
      }
      return {};
    }
    return std::unexpected(fmt::format("no layer named {}", name));
  }

  // --- Preferences ---
  if (key == "theme") {
    if (value == "light") set_theme_preference(ThemePreference::Light);
    else if (value == "dark") set_theme_preference(ThemePreference::Dark);
    else if (value == "system") set_theme_preference(ThemePreference::System);
    else return std::unexpected("theme must be light, dark, or system");
    return {};
  }
  if (key == "language") {
    const auto code = i18n::normalize_pref(value);
    if (!code) return std::unexpected(fmt::format("language must be one of {}", language_choices()));
    // Only the preference is stored. set_language in the frame steps turns it into the current
    // language, and the fonts step then installs fonts again if the code differs.
    language = std::string(*code);
    return {};
  }
  if (key == "ui-scale") {
    // The member and the namespace share the name ui_scale. Before "::" the language looks only
    // for namespaces and types, so this calls the namespace's function, while the next use means
    // the member.
    auto size = ui_scale::parse(value);
    if (!size) return std::unexpected(std::move(size.error()));
    ui_scale = *size;
    return {};
  }
  if (key == "scroll_speed") {
    if (text::equals_ascii_nocase(value, "slow")) scroll_speed = ScrollSpeed::Slow;
    else if (text::equals_ascii_nocase(value, "normal")) scroll_speed = ScrollSpeed::Normal;
    else if (text::equals_ascii_nocase(value, "fast")) scroll_speed = ScrollSpeed::Fast;
    else return std::unexpected("scroll_speed must be slow, normal, or fast");
    return {};
  }
  if (key == "default-zoom") {
    // with_zoom works from the current defaults and returns a new set, which replaces them only if
    // the value was valid.
    const auto d = canvas::ViewDefaults::with_zoom(view_defaults, value);
    if (!d) return std::unexpected("default-zoom must be fit-width, fit-page or a percentage from 8 to 6400");
    view_defaults = *d;
    return {};
  }
  if (key == "default-layout") {
    const auto l = canvas::try_parse_layout(value);
    if (!l) return std::unexpected("default-layout must be continuous, single or two-up");
    // This sets the defaults only; the layout of the active view is changed by the "layout"
    // option.
    view_defaults.layout = *l;
    return {};
  }
  if (key == "combine-view") {
    if (value == "grid") combine_view = combine_ui::View::Grid;
    else if (value == "list") combine_view = combine_ui::View::List;
    else return std::unexpected("combine-view must be grid or list");
    return {};
  }
  if (key == "combine-zoom") {
    const auto z = percentage(value, 60, 200, "combine-zoom must be between 60 and 200");
    if (!z) return std::unexpected(z.error());
    // Kept as a factor like the other zooms: "125%" is stored as 1.25.
    combine_zoom = static_cast<float>(*z / 100.0);
    return {};
  }
  if (key == "flatten-fill-sign") {
    if (value == "true") flatten_fill_sign = true;
    else if (value == "false") flatten_fill_sign = false;
    else return std::unexpected("flatten-fill-sign must be true or false");
    return {};
  }
  if (key == "javascript") {
    // The session stores the opposite sense, so "true" has to clear the flag.
    if (value == "true") session.javascript_off = false;
    else if (value == "false") session.javascript_off = true;
    else return std::unexpected("javascript must be true or false");
    return {};
  }
  if (key == "author") {
    comment_prefs.author = std::string(value);
    return {};
  }
  if (key == "date-format") return session.set_date_format(value);
  if (key == "date-language") {
    // "auto" is passed on as no language at all, any other text as it stands; the session's own
    // result decides whether it is accepted.
    return session.set_date_language(value == "auto" ? std::nullopt
                                                     : std::optional<std::string_view>(value));
  }
  return std::unexpected(fmt::format("unknown option {}", key));
}

}  // namespace folvex_ui
