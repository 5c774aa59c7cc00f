// The Preferences dialog's date rows: the listed patterns with today's date in each, the free
// pattern field with the checker's message, the warning for characters a PDF can't take, and
// the date language.
#include <imgui.h>

#include <algorithm>
#include <array>

#include "folvex/engine/dates.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/preferences/preferences.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"
#include "preferences/preferences_rows.h"

namespace folvex_ui::js_ui {

namespace dates = folvex_engine::dates;
namespace w = folvex_platform::window;

namespace {

// Matched against the session's format by exact text, so a pattern that differs by a single
// character counts as Custom. The order matters only for display.
constexpr std::array<std::string_view, 12> listed = {
    "m/d/yyyy",    "mm/dd/yyyy",  "d/m/yyyy",    "dd/mm/yyyy",   "dd.mm.yyyy",   "yyyy-mm-dd",
    "yyyy.mm.dd.", "d mmm yyyy",  "d mmmm yyyy", "mmm d, yyyy",  "mmmm d, yyyy", "dddd, mmmm d, yyyy"};

constexpr theme::Color red{209, 59, 59, 255};

// Gives the pattern, three spaces and the sample, such as "yyyy-mm-dd   2024-03-05". The sample
// part is empty if the checker rejects the pattern.
std::string sample_line(const folvex_engine::Session& session, std::string_view pattern,
                        std::string_view language) {
  return i18n::fmt("{p}   {s}", {{"p", pattern}, {"s", date_sample(session, pattern, language)}});
}

}  // namespace

// A date language set in the session wins; otherwise the samples follow the interface language.
// The code is returned unchecked, and date_sample copes with one that has no date names.
std::string sample_language(const folvex_engine::Session& session) {
  if (session.date_language) return *session.date_language;
  return std::string(i18n::CURRENT.info().code);
}

// Returns an empty string for a pattern the checker rejects, so format_day sees only accepted
// ones. A language without date names falls back to the first entry of DATE_LANGUAGES instead of
// dereferencing a null pointer.
std::string date_sample(const folvex_engine::Session& session, std::string_view pattern,
                        std::string_view language_code) {
  if (!dates::check_date_format(pattern)) return {};
  const dates::DateLanguage* names = dates::date_language(language_code);
  return dates::format_day(pattern, session.today(), names ? *names : dates::DATE_LANGUAGES[0]);
}

// The list, the free field and the language list all write to the session while the rows are
// drawn. The format and language copied at the top serve the samples, so a language chosen at the
// bottom shows in them from the next frame.
void date_rows(w::Frame& frame, FolvexApp& app, const theme::Tokens& t) {
  folvex_engine::Session& session = app.session;
  const std::string current = session.date_format.value_or(std::string(dates::default_format));
  const std::string language = sample_language(session);

  prefs::row_label(frame, i18n::t("Fill & Sign dates"), t);
  const bool is_listed = std::find(listed.begin(), listed.end(), current) != listed.end();
  const std::string shown =
      is_listed ? sample_line(session, current, language) : std::string(i18n::t("Custom"));
  if (prefs::begin_choice(frame, "Fill & Sign dates", shown, 240)) {
    for (const std::string_view pattern : listed) {
      if (prefs::choice_entry(frame, sample_line(session, pattern, language), pattern == current)) {
        (void)session.set_date_format(pattern);
        // The draft takes precedence over the session's format in the field below; left in place,
        // it would hide the pattern just chosen.
        app.date_pattern_draft.reset();
      }
    }
    prefs::end_choice();
  }

  prefs::row_label(frame, i18n::t("Pattern"), t);
  // The unfinished draft comes first, then the session's format, then the engine's default when
  // neither is set.
  std::string text = app.date_pattern_draft.value_or(
      session.date_format.value_or(std::string(dates::default_format)));
  bool focused = false;
  if (prefs::limited_field(frame, "Pattern", text, dates::max_format_chars, 160, &focused)) {
    // Adopted only when valid; the text as typed stays in the field either way.
    (void)session.set_date_format(text);
    app.date_pattern_draft = text;
  }
  // Checks the text in the field on every frame, not only after an edit, so the message stays
  // visible for as long as a rejected draft does.
  const auto checked = dates::check_date_format(text);
  // Once the field loses focus with a valid pattern the draft has done its work, and the field
  // goes back to following the session. An invalid draft is kept so that its text and message
  // don't vanish.
  if (!focused && checked) app.date_pattern_draft.reset();
  ImGui::SameLine(0, 10);
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  if (!checked) {
    home::draw::label(frame, checked.error(), theme::small_font, red, right);
  } else {
    ImGui::AlignTextToFramePadding();
    home::draw::label(frame, i18n::fmt(i18n::t("Today: {date}"), {{"date", date_sample(session, text, language)}}),
                      theme::body_font, t.text_secondary, right);
  }

  // Read again because the list or the field above may have changed the format in this frame. The
  // warning is about the stored format, not about a rejected draft.
  const std::string now_current = session.date_format.value_or(std::string(dates::default_format));
  // The formatted date is tested rather than the pattern, since the month and weekday names of the
  // date language can bring in the characters at fault.
  if (const std::string bad = dates::unwritable(date_sample(session, now_current, language)); !bad.empty()) {
    home::draw::label(
        frame,
        i18n::fmt(i18n::t("{chars} can't be written into the PDF yet: Fill & Sign text is Western "
                          "European only. Pick a numeric format such as dd.mm.yyyy."),
                  {{"chars", bad}}),
        theme::small_font, red, right);
  }

  prefs::row_label(frame, i18n::t("Language"), t);
  const std::string same = i18n::fmt(i18n::t("Same as interface ({language})"),
                                     {{"language", i18n::CURRENT.info().native_name}});
  // Empty both when no date language is set and when its code isn't recognised; the next statement
  // tells the two apart by looking at the session again.
  const auto set = session.date_language ? i18n::Lang::from_code(*session.date_language) : std::nullopt;
  // An unrecognised code is shown as it is stored, so the setting isn't mistaken for the interface
  // language.
  const std::string closed = !session.date_language ? same
                             : set                  ? std::string(set->info().native_name)
                                                    : *session.date_language;
  if (prefs::begin_choice(frame, "Language", closed, 240)) {
    // An empty option removes the setting, after which sample_language follows the interface
    // again.
    if (prefs::choice_entry(frame, same, !session.date_language)) (void)session.set_date_language(std::nullopt);
    for (const auto& lang : i18n::LANGUAGES) {
      const bool marked = set && set->info().code == lang.code;
      if (prefs::choice_entry(frame, lang.native_name, marked)) (void)session.set_date_language(lang.code);
    }
    prefs::end_choice();
  }
  // The backslash is passed in as an argument, which keeps it out of the text to be translated.
  prefs::help(frame,
              i18n::fmt(i18n::t("yyyy or yy year \u00b7 m or mm month \u00b7 mmm or mmmm month name \u00b7 d or dd "
                                "day \u00b7 ddd or dddd weekday. H, h, M, s and t are time letters and "
                                "can't be used on their own: put {escape} before a letter to show it as "
                                "is."),
                        {{"escape", "\\"}}),
              t);
}

}  // namespace folvex_ui::js_ui
