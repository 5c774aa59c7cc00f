// The settings document: what a fresh state writes, the round trip of a populated one, the
// per-key rules of reading it back, and settings text that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "../support/app_test_support.h"

namespace folvex_ui_tests {
namespace {

namespace json = folvex_platform::json;
using folvex_ui::FolvexApp;

// Reports text that doesn't parse but can't stop the caller, as it returns a value. The caller
// then gets a default json::Value, which is why the test below asserts that it has an object
// before walking it.
json::Value parse(const std::string& text) {
  auto v = json::parse(text, 512);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

TEST(SettingsDoc, AFreshStateWritesAll33KeysInByteOrder) {
  const auto app = FolvexApp::make();
  const auto text = app.persist();
  const auto doc = parse(text);
  ASSERT_TRUE(doc.object());
  // A new setting has to be added here at its place in byte order, not in dictionary order. The
  // underscore comes before the lower-case letters, so "comment_styles" precedes
  // "comments_panel_closed", and a name precedes longer ones that begin with it, as "docking" does
  // "docking_left_open".
  const std::vector<std::string> keys = {
      "actions", "author", "combine_columns", "combine_view", "combine_zoom", "comment_styles",
      "comments_panel_closed", "custom_stamps", "date_format", "date_language", "default_layout",
      "default_mode", "default_zoom", "digital_ids", "docking", "docking_left_open",
      "docking_right", "flatten_fill_sign", "highlight_fields", "initials", "javascript",
      "language", "last_session", "pinned_folders", "recent", "reopen_last_session",
      "scroll_speed", "signature", "signature_image", "signature_text", "theme", "trusted",
      "ui_scale"};
  std::vector<std::string> got;
  for (const auto& [k, v] : *doc.object()) got.push_back(k);
  EXPECT_EQ(got, keys);
  // The text itself lists them in that order, compactly.
  std::size_t at = 0;
  for (const auto& k : keys) {
    // The search goes on from the key found last, so a key written too early in the text is missed
    // and fails the test. Quotes and colon are part of what is searched for; without them
    // "docking" would also match "docking_left_open".
    const auto pos = text.find("\"" + k + "\":", at);
    ASSERT_NE(pos, std::string::npos) << k;
    at = pos;
  }
  // A line break inside a string is escaped in JSON, so a raw one could come just from an indented
  // layout.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Settings without a value are written as null rather than left out, which keeps the list of
  // keys the same for every state.
  for (const char* k : {"last_session", "signature", "signature_text", "signature_image",
                        "initials", "docking_right", "ui_scale", "date_language"}) {
    EXPECT_TRUE(doc.find(k)->is_null()) << k;
  }
  EXPECT_EQ(*doc.find("date_format")->string(), "m/d/yyyy");
  // The stored theme has a capital, whereas the "theme" option takes lower case. The two spellings
  // aren't interchangeable: reading back "dark" leaves the theme light.
  EXPECT_EQ(*doc.find("theme")->string(), "Light");
  EXPECT_EQ(*doc.find("default_zoom")->string(), "fit-width");
  EXPECT_EQ(*doc.find("default_mode")->string(), "all");
  EXPECT_EQ(*doc.find("default_layout")->string(), "continuous");
  EXPECT_EQ(*doc.find("combine_view")->string(), "grid");
  EXPECT_EQ(*doc.find("docking_left_open")->boolean(), true);
  // The setting is stored the other way round from the session's field, which is javascript_off:
  // true here means that the field is false.
  EXPECT_EQ(*doc.find("javascript")->boolean(), true);
  EXPECT_EQ(json::write(*doc.find("combine_columns")),
            R"({"order":["name","pages","size","modified","warnings"],"widths":null})");
  // The docking value is the workspace writer's own output, embedded as JSON and not as a string
  // holding JSON.
  EXPECT_EQ(*doc.find("docking"), folvex_ui::docking::write_workspace(app.workspace));
}

TEST(SettingsDoc, WrittenFormsOfZoomsAndIds) {
  auto app = FolvexApp::make();
  // The fit has to be switched off first, since a fitting mode is written by its name, as in
  // "fit-width", and the number would not appear.
  app.view_defaults.fit = folvex_ui::canvas::Fit::None;
  // 1.2345 is 123.45 percent and is written as "123%": fractions of a percent don't survive
  // saving.
  app.view_defaults.zoom = 1.2345f;
  // JSON has no way to write infinity or NaN, so both must turn into null to keep the document
  // readable.
  app.combine_zoom = INFINITY;
  app.ui_scale = NAN;
  // IDs whose path starts with "keychain:" or "windows:" are left out of the settings. The third
  // path lacks the colon, so it is an ordinary path and stays; a test for the bare word would drop
  // it too.
  app.digital_ids = {{"keychain:abc", "K", "I", "e", "x", {}},
                     {"windows:abc", "W", "I", "e", "x", {}},
                     {"keychain", "plain", "I", "e", "x", "expired"}};
  const auto doc = parse(app.persist());
  EXPECT_EQ(*doc.find("default_zoom")->string(), "123%");
  EXPECT_TRUE(doc.find("combine_zoom")->is_null());
  EXPECT_TRUE(doc.find("ui_scale")->is_null());
  EXPECT_EQ(json::write(*doc.find("digital_ids")),
            R"([{"email":"e","expires":"x","issuer":"I","name":"plain","path":"keychain","unusable":"expired"}])");
  // With reopening off nothing is remembered, whatever is open.
  app.open_path(corpus_file("minimal-1.pdf"));
  EXPECT_TRUE(parse(app.persist()).find("last_session")->is_null());
  // The same open file now appears, which shows that this switch alone decided the null above. The
  // page is stored as an index from zero.
  app.reopen_last_session = true;
  const auto with_session = parse(app.persist());
  EXPECT_EQ(json::write(*with_session.find("last_session")),
            fmt::format(R"({{"active":"{0}","files":[{{"page":0,"path":"{0}"}}]}})",
                        corpus_file("minimal-1.pdf").string()));
  // The set captured when the quit began wins once the quit is confirmed.
  app.pending_last_session = folvex_ui::last_session::LastSession{{{"/a.pdf", 3}, {"/b.pdf", 0}}, "/b.pdf"};
  // The file opened earlier is still open, yet the result lists the two pending paths. Once the
  // quit is confirmed the captured set takes the place of the open tabs, so closing tabs on the
  // way out can't shrink it.
  app.quit_confirmed = true;
  EXPECT_EQ(json::write(*parse(app.persist()).find("last_session")),
            R"({"active":"/b.pdf","files":[{"page":3,"path":"/a.pdf"},{"page":0,"path":"/b.pdf"}]})");
}

// Fills the state with values that differ from the defaults, saves it, restores the text into a
// new state and saves again. A setting that is written but not read back, or is changed on
// reading, makes the two texts differ. Values must lie within what restoring accepts, or they
// would be altered on the way and the test would fail.
TEST(SettingsDoc, APopulatedStateRoundTripsByteForByte) {
  folvex_testing::TempDir dir;
  const auto a = copy_of_minimal(dir, "a.pdf");
  const auto b = copy_of_minimal(dir, "b.pdf");
  auto app = FolvexApp::make();
  // Opening the files puts them on the recent list, and they have to stay on disk until the
  // restore, which drops entries whose file is gone. Tab 1 is closed before tab 0 so that the
  // second index still fits the tabs left.
  app.open_path(b);
  app.open_path(a);
  app.close_tab(1);
  app.close_tab(0);
  ASSERT_EQ(app.recent.size(), 2u);
  ASSERT_TRUE(app.set_option("theme", "dark"));
  ASSERT_TRUE(app.set_option("scroll_speed", "slow"));
  ASSERT_TRUE(app.set_option("default-mode", "edit"));
  ASSERT_TRUE(app.set_option("default-layout", "two-up"));
  ASSERT_TRUE(app.set_option("default-zoom", "125"));
  ASSERT_TRUE(app.set_option("language", "de"));
  ASSERT_TRUE(app.set_option("ui-scale", "125"));
  ASSERT_TRUE(app.set_option("flatten-fill-sign", "true"));
  // Quotes and a letter outside ASCII make the writer escape or encode the name and the reader
  // undo it.
  ASSERT_TRUE(app.set_option("author", "Zoë \"Q\" Writer"));
  ASSERT_TRUE(app.set_option("date-format", "yyyy-mm-dd"));
  ASSERT_TRUE(app.set_option("combine-view", "list"));
  ASSERT_TRUE(app.set_option("combine-zoom", "150"));
  app.view_defaults.highlight_fields = true;
  app.reopen_last_session = true;
  app.panels.comments_closed = true;
  app.panels.right = folvex_ui::RightPanel::Layers;
  app.panels.left_open = false;
  // The five keys must all be different: a column order with a repeat is thrown away on reading in
  // favour of the default.
  app.combine_order = {folvex_ui::combine_ui::SortKey::Size, folvex_ui::combine_ui::SortKey::Name,
                       folvex_ui::combine_ui::SortKey::Pages,
                       folvex_ui::combine_ui::SortKey::Warnings,
                       folvex_ui::combine_ui::SortKey::Modified};
  // Reading raises widths that are too small, to 120, 110, 60, 80 and 100 in that order. Each
  // value here is at or above its own minimum, so none is changed; 110.5 checks that a fraction
  // survives.
  app.combine_widths = std::array<float, 5>{200, 110.5f, 90, 80, 300};
  app.pinned.folders = {"/home/u/Documents", "/srv/shared"};
  // Plain file paths, because an ID with a "keychain:" or "windows:" path isn't written at all.
  // One entry is usable and one carries a reason why it isn't, so both shapes are tried.
  app.digital_ids = {{"/keys/me.p12", "Me", "CA", "me@example.com", "2030-01-01", {}},
                     {"/keys/old.p12", "Old", "CA", "", "2001-01-01", "expired"}};
  app.session.javascript_off = true;
  // Values whose readers are not here yet travel through untouched.
  app.kept_settings["trusted"] = json::Array{"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"};
  app.custom_stamps = {folvex_ui::stamps_ui::CustomStamp::make(
      "c", "n", "f.png", 0,
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_cos::bytes::Buffer{0, 0, 0}))};
  const json::Value stored_actions =
      parse(R"([{"description":"","name":"A","steps":[["sanitize",""]]}])");
  app.user_actions = folvex_ui::actions_ui::decode_all(&stored_actions);
  // If decoding dropped the action, an empty list would still round trip and prove nothing about
  // actions.
  ASSERT_EQ(app.user_actions.size(), 1u);
  // The saved signature and initials are read back as written.
  app.saved_signature = folvex_ui::fill_sign::SavedSig{
      folvex_ui::fill_sign::SavedSig::Drawn{{{{0.25f, 0.125f}, {0.5f, 0.2f}}}}};
  // The signature above is drawn and these initials are typed, so both forms of a saved signature
  // go through the writer and reader.
  app.saved_initials = folvex_ui::fill_sign::SavedSig{folvex_ui::fill_sign::SavedSig::Typed{"ZW"}};
  // Gives the first comment style values of its own, including a second colour, so that a style
  // reset to its default on reading shows up as a difference.
  app.comment_prefs.styles.front().style = {{1, 0, 0}, folvex_ui::comments::Rgb{0, 0.5, 1}, 0.5, 2};
  const auto first = app.persist();

  auto restored = FolvexApp::make();
  restored.restore(first);
  const auto second = restored.persist();
  // Equal texts show that nothing persist() writes was lost. The checks below look at the state
  // itself as well, because a value merely carried along in kept_settings would give the same text
  // without having been read.
  EXPECT_EQ(second, first);
  EXPECT_EQ(restored.recent, app.recent);
  EXPECT_TRUE(restored.dark);
  EXPECT_EQ(restored.custom_stamp_count(), 1u);
  EXPECT_EQ(restored.saved_signature, app.saved_signature);
  EXPECT_EQ(restored.saved_initials, app.saved_initials);
}

// One settings text with the check to make after restoring it. The check gets a const state, so it
// can look but not change anything, and the name labels a failure.
struct RestoreCase {
  std::string name;
  std::string text;
  std::function<void(const FolvexApp&)> check;
};

TEST(SettingsRestore, PerKeyRules) {
  folvex_testing::TempDir dir;
  // The recent list drops entries whose file doesn't exist, so the entry expected to stay needs a
  // real file, and the temporary folder has to outlive the loop at the end.
  const auto kept = copy_of_minimal(dir, "kept.pdf").string();
  const auto fresh = FolvexApp::make();
  // Compares a chosen set of fields with an untouched state, for texts that must be ignored as a
  // whole. A setting not named here needs a check of its own, as the array case does for the
  // widths and the scale.
  const auto same_as_fresh_except = [&](const FolvexApp& app) {
    EXPECT_EQ(app.theme_preference, fresh.theme_preference);
    EXPECT_EQ(app.recent, fresh.recent);
    EXPECT_EQ(app.workspace, fresh.workspace);
    EXPECT_EQ(app.panels.right, fresh.panels.right);
    EXPECT_EQ(app.comment_prefs.author, fresh.comment_prefs.author);
    EXPECT_EQ(app.language, fresh.language);
  };
  // Builds a JSON array of ten folders from "/f0/" to "/f9/". A later case cuts off the outer
  // brackets and places the items after entries of its own, so the brackets must remain the first
  // and last characters.
  std::string ten_folders = "[";
  for (int i = 0; i < 10; ++i) ten_folders += fmt::format("{}\"/f{}/\"", i ? "," : "", i);
  ten_folders += "]";
  // Fifty letters over the limit. The case puts blanks in front of them and still expects 200
  // letters, so the blanks must be trimmed before the name is cut.
  const std::string letters250(250, 'a');
  // The docking rows show that the right panel depends on the layout: with a layout that can't be
  // read, a perfectly good "Comments" is ignored and the panel stays closed. With a valid one,
  // "comments" in lower case closes it too, while an object with the single member "Pages" opens
  // that panel.
  const std::vector<RestoreCase> cases = {
      {"array", "[]", [&](const FolvexApp& a) {
         same_as_fresh_except(a);
         EXPECT_FALSE(a.combine_widths);
         EXPECT_FALSE(a.ui_scale);
         // A text that is valid JSON but no object must also leave no session to reopen.
         EXPECT_EQ(a.session_to_reopen, folvex_ui::last_session::LastSession{});
         EXPECT_EQ(a.custom_stamp_count(), 0u);
       }},
      {"number", "42", [&](const FolvexApp& a) { same_as_fresh_except(a); }},
      {"not json", "{\"theme\":\"Dark\"", [&](const FolvexApp& a) { same_as_fresh_except(a); }},
      {"invalid docking keeps the right panel closed",
       R"({"docking":{"layout":7},"docking_right":"Comments"})",
       [](const FolvexApp& a) { EXPECT_FALSE(a.panels.right); }},
      {"valid docking without the left flag",
       fmt::format(R"({{"docking":{}}})", json::write(folvex_ui::docking::write_workspace(
                                                           folvex_ui::docking::Workspace::make_default()))),
       [](const FolvexApp& a) { EXPECT_TRUE(a.panels.left_open); }},
      {"right panel in lower case closes it",
       fmt::format(R"({{"docking":{},"docking_right":"comments"}})",
                   json::write(folvex_ui::docking::write_workspace(
                       folvex_ui::docking::Workspace::make_default()))),
       [](const FolvexApp& a) { EXPECT_FALSE(a.panels.right); }},
      {"right panel as a one-member object",
       fmt::format(R"({{"docking":{},"docking_right":{{"Pages":null}}}})",
                   json::write(folvex_ui::docking::write_workspace(
                       folvex_ui::docking::Workspace::make_default()))),
       [](const FolvexApp& a) { EXPECT_EQ(a.panels.right, folvex_ui::RightPanel::Pages); }},
      {"column order kept",
       R"({"combine_columns":{"order":["name","size","pages","warnings","modified"]}})",
       [](const FolvexApp& a) {
         EXPECT_EQ(a.combine_order[1], folvex_ui::combine_ui::SortKey::Size);
         EXPECT_EQ(a.combine_order[4], folvex_ui::combine_ui::SortKey::Modified);
       }},
      {"repeated column falls back",
       R"({"combine_columns":{"order":["name","name","size","pages","warnings"]}})",
       [&](const FolvexApp& a) { EXPECT_EQ(a.combine_order, fresh.combine_order); }},
      {"widths clamped", R"({"combine_columns":{"widths":[10,10,10,10,10]}})",
       [](const FolvexApp& a) {
         // 10 is below the minimum of each column, so each one shows its own minimum. The next row
         // has 1e40, which is too large for a float: there the five widths are dropped together
         // and none is clamped.
         EXPECT_EQ(a.combine_widths, (std::array<float, 5>{120, 110, 60, 80, 100}));
       }},
      {"one huge width drops all", R"({"combine_columns":{"widths":[10,10,1e40,10,10]}})",
       [](const FolvexApp& a) { EXPECT_FALSE(a.combine_widths); }},
      {"combine zoom clamped", R"({"combine_zoom":5})",
       [](const FolvexApp& a) { EXPECT_FLOAT_EQ(a.combine_zoom, 2.0f); }},
      {"combine zoom as a string", R"({"combine_zoom":"1.5"})",
       [](const FolvexApp& a) { EXPECT_FLOAT_EQ(a.combine_zoom, 1.0f); }},
      {"ui scale below range", R"({"ui_scale":0.4})", [](const FolvexApp& a) { EXPECT_FALSE(a.ui_scale); }},
      {"ui scale at the top", R"({"ui_scale":3})",
       [](const FolvexApp& a) { EXPECT_FLOAT_EQ(a.ui_scale.value_or(0), 3.0f); }},
      {"recent: a bad element and a deleted file are dropped alone",
       fmt::format(R"({{"recent":[{{"name":"k","path":"{0}","pages":1}},)"
                   R"({{"name":"gone","path":"/nonexistent/x.pdf","pages":1,"size":5}},)"
                   R"({{"name":"k","path":"{0}","pages":1,"size":-1}},)"
                   R"({{"name":"kept","path":"{0}","pages":1,"size":9}}]}})",
                   kept),
       [&](const FolvexApp& a) {
         // Of four entries the first lacks its size, the second names a missing file and the third
         // has a negative size. Each goes by itself, without taking the good one along.
         ASSERT_EQ(a.recent.size(), 1u);
         EXPECT_EQ(a.recent[0], (folvex_ui::RecentFile{"kept", kept, 1, 9}));
       }},
      {"pinned folders: eight, without duplicates", ten_folders, [](const FolvexApp&) {}},
      {"pinned folders", fmt::format(R"({{"pinned_folders":["/f0","/f0/", 5, "relative",{}]}})",
                                     ten_folders.substr(1, ten_folders.size() - 2)),
       [](const FolvexApp& a) {
         // The cleaned input starts with "/f0" twice, then come a number and a relative path, and
         // then "/f0" to "/f9". Repeats and unusable items don't use up places, so the eight kept
         // are "/f0" to "/f7" and the last two are cut.
         ASSERT_EQ(a.pinned.folders.size(), 8u);
         EXPECT_EQ(a.pinned.folders[0], "/f0");
         EXPECT_EQ(a.pinned.folders[7], "/f7");
       }},
      {"author cut to 200", fmt::format(R"({{"author":"  {}  "}})", letters250),
       [&](const FolvexApp& a) { EXPECT_EQ(a.comment_prefs.author, letters250.substr(0, 200)); }},
      {"blank author", R"({"author":"   "})",
       [&](const FolvexApp& a) { EXPECT_EQ(a.comment_prefs.author, fresh.comment_prefs.author); }},
      {"theme in lower case", R"({"theme":"dark"})",
       [](const FolvexApp& a) {
         // An unknown spelling is passed over without an error, leaving the default theme and its
         // flag as they were.
         EXPECT_EQ(a.theme_preference, folvex_ui::ThemePreference::Light);
         EXPECT_FALSE(a.dark);
       }},
      {"theme", R"({"theme":"Dark"})", [](const FolvexApp& a) { EXPECT_TRUE(a.dark); }},
      {"zoom after layout keeps the layout",
       R"({"default_layout":" SINGLE ","highlight_fields":true,"default_zoom":"250 %"})",
       [](const FolvexApp& a) {
         // The zoom must be applied on top of the other view defaults. Replacing the whole set
         // when reading it would lose the layout and the field highlighting given beside it.
         EXPECT_EQ(a.view_defaults.layout, folvex_ui::canvas::PageLayout::Single);
         EXPECT_TRUE(a.view_defaults.highlight_fields);
         EXPECT_EQ(folvex_ui::canvas::ViewDefaults::zoom_name(a.view_defaults), "250%");
       }},
      {"digital ids: a bad element is dropped alone",
       R"({"digital_ids":[{"path":"/k.p12","name":"n","issuer":"i","email":"e","expires":"x"},)"
       R"({"path":"/bad.p12"},7]})",
       [](const FolvexApp& a) {
         ASSERT_EQ(a.digital_ids.size(), 1u);
         EXPECT_EQ(a.digital_ids[0].path, "/k.p12");
       }},
      {"digital ids: a key named twice refuses its entry, an unusable one is kept",
       R"({"digital_ids":[{"path":"/k.p12","name":"n","name":"m","issuer":"i","email":"e",)"
       R"("expires":"x"},{"path":"/u.p12","name":"u","issuer":"i","email":"e","expires":"x",)"
       R"("unusable":"Expired"}]})",
       [](const FolvexApp& a) {
         // The first entry names "name" twice and is refused, rather than one of the two values
         // being picked. The second is marked unusable but still belongs in the list, with its
         // reason.
         ASSERT_EQ(a.digital_ids.size(), 1u);
         EXPECT_EQ(a.digital_ids[0].path, "/u.p12");
         EXPECT_EQ(a.digital_ids[0].unusable, "Expired");
       }},
      {"last session", R"({"last_session":{"files":[{"path":"/a.pdf","page":2},{"path":""},{"page":1},)"
                       R"({"path":"/b.pdf","page":-1}],"active":"/a.pdf"}})",
       [](const FolvexApp& a) {
         // Entries with an empty or absent path are dropped, while a bad page doesn't cost the
         // file its place: -1 becomes 0.
         EXPECT_EQ(a.session_to_reopen,
                   (folvex_ui::last_session::LastSession{{{"/a.pdf", 2}, {"/b.pdf", 0}}, "/a.pdf"}));
       }},
      {"language", R"({"language":"ZH-HANS"})",
       [](const FolvexApp& a) { EXPECT_EQ(a.language, "zh-hans"); }},
      {"javascript off", R"({"javascript":false})",
       [](const FolvexApp& a) { EXPECT_TRUE(a.session.javascript_off); }},
      {"date format refused by the session is dropped", R"({"date_format":""})",
       [](const FolvexApp& a) { EXPECT_EQ(a.session.date_format, std::nullopt); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restoring changes just what the text names, so a state shared between the rows would carry
    // settings from one case into the next.
    auto app = FolvexApp::make();
    app.restore(c.text);
    c.check(app);
  }
}

TEST(SettingsRestore, TheRecentListLooksAtTwelveEntriesAtMost) {
  folvex_testing::TempDir dir;
  std::string text = R"({"recent":[)";
  // All twenty files really exist, so the shorter list can't be put down to missing files; the
  // limit alone explains it.
  for (int i = 0; i < 20; ++i) {
    const auto f = copy_of_minimal(dir, fmt::format("r{}.pdf", i)).string();
    text += fmt::format(R"({}{{"name":"r{}","path":"{}","pages":1,"size":1}})", i ? "," : "", i, f);
  }
  text += "]}";
  auto app = FolvexApp::make();
  app.restore(text);
  // The twelve kept are the first in the text, "r0" to "r11". The ASSERT also protects back(),
  // which is undefined on an empty vector.
  ASSERT_EQ(app.recent.size(), 12u);
  EXPECT_EQ(app.recent.back().name, "r11");
}

TEST(SettingsRestore, NestingBeyondTheLimitIsRefusedWhole) {
  // The outer object is a level too, so n arrays give n + 1 levels. One array fewer than the limit
  // therefore reaches it exactly and is read, and as many arrays as the limit go one level over.
  const auto nested = [](std::size_t arrays) {
    return R"({"theme":"Dark","x":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  auto ok = FolvexApp::make();
  ok.restore(nested(folvex_ui::max_settings_depth - 1));
  EXPECT_TRUE(ok.dark) << "128 levels in all still read";
  auto deep = FolvexApp::make();
  deep.restore(nested(folvex_ui::max_settings_depth));
  // The theme stands before the nesting in the text, so a reader that applied keys as it met them
  // would already have turned dark. The whole text has to be refused first.
  EXPECT_FALSE(deep.dark);
  auto hostile = FolvexApp::make();
  // Far beyond the limit: parsing has to stop at the limit, since recursion following the text all
  // the way down could exhaust the stack.
  hostile.restore(nested(100000));
  EXPECT_FALSE(hostile.dark);
}

TEST(SettingsRestore, UnreadableSettingsAreKeptAsideForTheOwner) {
  folvex_testing::TempDir dir;
  // Text that reads well gives no warning and leaves no file behind.
  EXPECT_FALSE(folvex_ui::keep_unreadable_settings(dir.path(), R"({"theme":"Dark"})"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Cut off inside the list, as an incomplete write would leave it.
  const std::string broken = R"({"theme":"Dark","recent":[)";
  const auto warning = folvex_ui::keep_unreadable_settings(dir.path(), broken);
  ASSERT_TRUE(warning);
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const auto name = files[0].filename().string();
  // Just the two ends of the name are checked, as the part between them changes from run to run.
  EXPECT_TRUE(name.starts_with("settings-unreadable-") && name.ends_with("Z.json")) << name;
  EXPECT_NE(warning->find(files[0].string()), std::string::npos) << *warning;
  struct stat info {};
  ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
  // The copy holds the user's settings, so it must be readable by its owner alone. The mask
  // removes the file type bits that st_mode also contains.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto bytes = folvex_testing::read_file(files[0]);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), broken);
  // A second copy in the same second does not overwrite the first.
  ASSERT_TRUE(folvex_ui::keep_unreadable_settings(dir.path(), "x"));
  // Counts the files again after the second call; a reused name would leave one file and lose the
  // first copy.
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++count;
  EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace folvex_ui_tests

namespace folvex_ui_tests {
namespace {

TEST(LastSession, PinnedFolderCleaning) {
  using folvex_ui::folders_ui::clean;
  // Trailing slashes and backslashes go, but a path made of slashes alone stays as it is, and so
  // does the slash after "c:". The limit is 4096 characters: a slash with 4095 letters fits, one
  // more is refused. The path with a NUL byte is built with its length, because a plain literal
  // would end at that byte.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"  /home/u/Docs//  ", "/home/u/Docs"},
      {"/", "/"},
      {"///", "///"},
      {"/a/b\\", "/a/b"},
      {"/srv/c:/", "/srv/c:/"},
      {"relative/path", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {std::string("/a\0b", 4), std::nullopt},
      {"/" + std::string(4095, 'x'), "/" + std::string(4095, 'x')},
      {"/" + std::string(4096, 'x'), std::nullopt},
  };
  // The input is shortened in the message, as two of them are thousands of characters long.
  for (const auto& [in, out] : cases) EXPECT_EQ(clean(in), out) << in.substr(0, 40);
}

TEST(LastSession, ReopeningOpensTheRememberedFilesAtTheirPages) {
  folvex_testing::TempDir dir;
  // A three-page file and a one-page one.
  folvex_testing::write_file(dir / "three.pdf",
                             folvex_testing::pdf_with_objects({
                                 {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                 {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
                                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                                 {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                                 {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                             }));
  const auto one = copy_of_minimal(dir, "one.pdf");
  // The pages are indexes from zero, so 2 is the last page of the three-page file. The doubled
  // braces are how fmt writes a single one.
  const auto text = fmt::format(
      R"({{"reopen_last_session":true,"last_session":{{"active":null,"files":[)"
      R"({{"path":"{}","page":2}},{{"path":"{}","page":0}}]}}}})",
      (dir / "three.pdf").string(), one.string());
  auto app = folvex_ui::FolvexApp::make();
  app.restore(text);
  // Both files are remembered, but the path handed in here is left out, so a single tab opens, for
  // the three-page file.
  app.reopen_last_files({one});
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  EXPECT_EQ(app.views[0].page, 2u);
  // The remembered set is emptied once used, so a second call would have nothing left to open.
  EXPECT_TRUE(app.session_to_reopen.files.empty());
  // Off: nothing opens, and the remembered session is used up all the same.
  auto off = folvex_ui::FolvexApp::make();
  off.restore(text);
  // Must follow restore(), because the text switches reopening on and would undo an earlier
  // setting.
  off.reopen_last_session = false;
  off.reopen_last_files({});
  EXPECT_TRUE(off.views.empty());
  EXPECT_TRUE(off.session_to_reopen.files.empty());
}

}  // namespace
}  // namespace folvex_ui_tests
