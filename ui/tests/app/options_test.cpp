// Every named option with its refusals, on Home and on an open document.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../support/app_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::Dialog;
using folvex_ui::FolvexApp;
using folvex_ui::Mode;
using folvex_ui::PageTool;
using folvex_ui::RightPanel;

// One page with an optional-content group named "Notes=on", shown at first.
std::string layered_pdf() {
  // Three pages, of which the first draws on the group through its /Properties entry /L. The page
  // count matters to the view tests: a page number past the end lands on index 2, and selecting
  // page 5 drops it. The group's name holds an equals sign on purpose, so "Notes=on=off" works
  // only if the option splits at the last "=" and takes "Notes=on" as the name.
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /ON [5 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 6 0 R 7 0 R] /Count 3 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
          "/Resources << /Properties << /L 5 0 R >> >> >>"},
      {4, "<< /Length 0 >>\nstream\n\nendstream"},
      {5, "<< /Type /OCG /Name (Notes=on) >>"},
      {6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
  });
}

// A state with the layered three-page document open in the active tab.
FolvexApp with_document() {
  // The result is checked with EXPECT because gtest's ASSERT macros need a function returning
  // void. After a failed open the state still comes back, just without a tab, so a caller that
  // goes on to use active() has to check it first, as run() does.
  auto app = FolvexApp::make();
  const auto pdf = layered_pdf();
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(pdf.begin(), pdf.end());
  const auto opened = app.open_bytes_with_focus("layers.pdf", bytes, std::nullopt, true);
  EXPECT_TRUE(opened) << opened.error();
  return app;
}

// An aggregate, so a table row can stop early and leave the remaining members at their defaults: a
// row of key, value and message has no check of its own, and one of key, value and {} is simply
// accepted.
struct Case {
  std::string key, value;
  // In the tables {} in this place means no error, so the value must be accepted. A string means
  // refusal, and the message must match it to the letter.
  std::optional<std::string> error;  // none: accepted
  // The default does nothing rather than staying empty, since run() calls it without testing it
  // and calling an empty std::function throws.
  std::function<void(FolvexApp&)> check = [](FolvexApp&) {};
  // Kept last so that the rows can leave it out; ViewKeys switches it on for its whole table in a
  // loop.
  bool needs_document = false;
};

// Builds a new state for each row, so the rows don't depend on their order and one can be added or
// removed without upsetting the next. The ASSERTs return from this function at the first failure,
// which leaves the later rows of that table untried, while the calling test carries on after the
// call.
void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " = [" + c.value + "]");
    auto app = c.needs_document ? with_document() : FolvexApp::make();
    // The view checks dereference active() without testing it, so a document that failed to open
    // has to stop the run here.
    if (c.needs_document) ASSERT_TRUE(app.active());
    // Taken before the option is set, to compare with after a refusal. The comparison sees just
    // what persist() writes: a refused value that altered something outside the settings text
    // would go unnoticed here.
    const auto before = app.persist();
    const auto result = app.set_option(c.key, c.value);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error);
      EXPECT_EQ(app.persist(), before) << "a refused value changes nothing";
    } else {
      ASSERT_TRUE(result) << result.error();
    }
    // Reached by refused rows too; those in the tables leave the check at its default, so nothing
    // more happens for them.
    c.check(app);
  }
}

TEST(Options, WorkspaceKeys) {
  // These keys work without a document. They differ in how they treat a value they don't know:
  // "mode" falls back to all tools and "dialog" to the About box, while "default-mode", "tool" and
  // "panel" refuse and match upper and lower case exactly. A change that unifies them would break
  // rows here.
  run({
      {"mode", "read", {}, [](FolvexApp& a) {
         // The option moves both the mode in use and the launch mode, so the two must be kept in
         // step.
         EXPECT_EQ(a.panels.mode, Mode::Read);
         EXPECT_EQ(a.launch_mode, Mode::Read);
       }},
      {"mode", "Read", {}, [](FolvexApp& a) {
         // The capital letter makes this an unknown name, and the fallback shows in both fields.
         // "default-mode" with the same value is an error.
         EXPECT_EQ(a.panels.mode, Mode::AllTools);
         EXPECT_EQ(a.launch_mode, Mode::AllTools);
       }},
      {"default-mode", "sign", {}, [](FolvexApp& a) { EXPECT_EQ(a.default_mode, Mode::Sign); }},
      {"default-mode", "Read", "default-mode must be all, read, edit, convert or sign"},
      {"tool", "fill_sign", {}, [](FolvexApp& a) {
         // The value goes into the left panel's group as written, and the tools panel must be the
         // last one asked to show itself.
         EXPECT_EQ(a.left_panel.group, "fill_sign");
         EXPECT_EQ(a.panels.reveals.back(), folvex_ui::docking::Panel::tools);
       }},
      {"tool", "Fill_sign", "unknown tool Fill_sign"},
      {"tools", "anything", {}},
      {"left", "closed", {}, [](FolvexApp& a) { EXPECT_FALSE(a.panels.left_open); }},
      {"left", "x", {}, [](FolvexApp& a) {
         // The counterpart of "closed" above: another word opens the panel and asks for one
         // reveal.
         EXPECT_TRUE(a.panels.left_open);
         EXPECT_EQ(a.panels.reveals.size(), 1u);
       }},
      {"panel", "layers", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.panels.right, RightPanel::Layers);
         EXPECT_EQ(a.panels.reveals.back(), folvex_ui::docking::Panel::inspector);
       }},
      {"panel", "none", {}, [](FolvexApp& a) {
         // Closing the inspector must not queue a reveal, which would bring a panel forward again.
         EXPECT_FALSE(a.panels.right);
         EXPECT_TRUE(a.panels.reveals.empty());
       }},
      {"panel", "Comments", "unknown panel Comments"},
      {"palette", "rot", {}, [](FolvexApp& a) {
         EXPECT_TRUE(a.palette_open);
         EXPECT_EQ(a.palette_query, "rot");
       }},
      {"dialog", "about", {}, [](FolvexApp& a) { EXPECT_EQ(a.dialog, Dialog::plain(Dialog::Kind::About)); }},
      {"dialog", "About", {}, [](FolvexApp& a) { EXPECT_EQ(a.dialog, Dialog::plain(Dialog::Kind::About)); }},
      {"dialog", "x", {}, [](FolvexApp& a) { EXPECT_EQ(a.dialog, Dialog::plain(Dialog::Kind::About)); }},
      {"dialog", "fonts", {}, [](FolvexApp& a) {
         // Some names choose a dialog together with a part of it: here the properties dialog on
         // its Fonts tab, below the marks dialog set to watermark and the export dialog set to all
         // images.
         EXPECT_EQ(a.dialog, Dialog::properties(folvex_ui::PropsTab::Fonts));
       }},
      {"dialog", "watermark", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.dialog, Dialog::marks_of(folvex_ui::MarksKind::Watermark));
       }},
      {"dialog", "export-all-images", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.dialog, Dialog::export_of(folvex_ui::ExportKind::AllImages));
       }},
      // An invisible signature without a document: page 0, level 2 only for a certification,
      // and the configure page while no ID is known.
      {"dialog", "certify", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.dialog, Dialog::plain(Dialog::Kind::Sign));
         // An ASSERT in a lambda leaves just the lambda. That is enough here, as it guards the
         // dereferences of the draft that follow.
         ASSERT_TRUE(a.sign_draft);
         EXPECT_EQ(a.sign_draft->certify, 2);
         EXPECT_EQ(a.sign_draft->step, 1);
         EXPECT_FALSE(a.sign_draft->placement);
       }},
      {"dialog", "sign", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.dialog, Dialog::plain(Dialog::Kind::Sign));
         ASSERT_TRUE(a.sign_draft);
         // "sign" and "certify" open the same kind of dialog, so the draft's certify level is what
         // tells them apart: empty here, 2 above.
         EXPECT_FALSE(a.sign_draft->certify);
       }},
      {"dialog", "pdfa", {}, [](FolvexApp& a) { EXPECT_EQ(a.dialog, Dialog::plain(Dialog::Kind::PdfA)); }},
      {"nonsense", "1", "unknown option nonsense"},
  });
  // "none" closes an open dialog; "home" shows Home.
  auto app = with_document();
  // Opened first so that "none" has a dialog to close; on a state without one the check below
  // would pass for nothing.
  ASSERT_TRUE(app.set_option("dialog", "split"));
  ASSERT_TRUE(app.set_option("dialog", "none"));
  EXPECT_FALSE(app.dialog);
  ASSERT_TRUE(app.set_option("home", ""));
  EXPECT_FALSE(app.active_view);
}

TEST(Options, QuickTools) {
  // Makes the check for rows that differ just in the tool expected. The kind is captured by value
  // because the parameter is gone by the time run() calls the returned lambda.
  const auto tool = [](PageTool::Kind kind) {
    return [kind](FolvexApp& a) { EXPECT_EQ(a.page_tool.kind, kind); };
  };
  // Prefixes such as "measure-", "stamp-", "custom-stamp-", "field-" and "fill-" lead to a second
  // name within a family. When that second name is unknown, the error repeats the whole value, so
  // "measure-volume" is reported in full and not as "volume".
  run({
      {"quick", "hand", {}, tool(PageTool::Kind::Hand)},
      {"quick", "enhance-camera", {}, tool(PageTool::Kind::EnhanceCamera)},
      {"quick", "certify", {}, [](FolvexApp& a) {
         // Certifying has no tool kind of its own: it is the Sign tool with a flag, so code that
         // looks at the kind alone can't tell the two apart.
         EXPECT_EQ(a.page_tool.kind, PageTool::Kind::Sign);
         EXPECT_TRUE(a.page_tool.certify);
       }},
      {"quick", "measure-area", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.page_tool.measure, folvex_ui::measure_ui::Tool::Area);
       }},
      {"quick", "measure-volume", "unknown tool measure-volume"},
      {"quick", "stamp-dynapproved", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.page_tool.kind, PageTool::Kind::Stamp);
         EXPECT_EQ(a.page_tool.stamp, folvex_ui::StandardStamp::DynApproved);
       }},
      {"quick", "stamp-nope", "unknown stamp stamp-nope"},
      {"quick", "custom-stamp-0", "there are 0 custom stamps"},
      {"quick", "custom-stamp-x", "bad stamp custom-stamp-x"},
      {"quick", "field-checkbox", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.page_tool.field, folvex_ui::prepare::FieldTool::Checkbox);
       }},
      {"quick", "field-slider", "unknown tool field-slider"},
      {"quick", "fill-initials", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.page_tool.fill, folvex_ui::fill_sign::FillTool::Initials);
       }},
      {"quick", "highlight", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.page_tool.comment, folvex_ui::comments::CommentTool::Highlight);
         // Picking a comment tool also records it as the last one used in its group, here the
         // group at index 1, so the choice reaches past the page tool itself.
         EXPECT_EQ(a.comment_prefs.last_in_group[1], folvex_ui::comments::CommentTool::Highlight);
       }},
      {"quick", "teleport", "unknown tool teleport"},
  });
  // With two stored custom stamps index 1 is accepted and 2 is not.
  auto app = FolvexApp::make();
  // Stamp indexes count from zero and must stay below the number stored. With two stamps, 1 is the
  // last one accepted and 2 equals the count and is refused. In the table above, with none stored,
  // even 0 is refused.
  app.custom_stamps.assign(2, folvex_ui::stamps_ui::CustomStamp{});
  ASSERT_TRUE(app.set_option("quick", "custom-stamp-1"));
  EXPECT_EQ(app.page_tool.custom_stamp, 1u);
  EXPECT_EQ(app.set_option("quick", "custom-stamp-2").error(), "there are 2 custom stamps");
}

TEST(Options, ViewKeys) {
  // The expected page is an index from zero, while the option's value counts from one: "1" gives 0
  // and "+3" gives 2. Values out of range are clamped, so "0" gives 0 and "99" gives 2, the last
  // of three pages.
  const auto page = [](std::size_t p) {
    return [p](FolvexApp& a) { EXPECT_EQ(a.active()->page, p); };
  };
  // The zoom is held as a factor, so "150%%" becomes 1.5 and "8" becomes 0.08. The fit is checked
  // as well, because a zoom given as a number must end fitting to the window.
  const auto zoom = [](float z) {
    return [z](FolvexApp& a) {
      EXPECT_FLOAT_EQ(a.active()->zoom, z);
      EXPECT_EQ(a.active()->fit, folvex_ui::canvas::Fit::None);
    };
  };
  // Several rows pin the order of steps. Percent signs are stripped before parsing, so "%" fails
  // as an empty string. "inf" and "NaN" do parse as floats and are stopped by the range check,
  // hence its message and not the one "abc" gets. Rotation is reduced to a full turn first: 450
  // less 360 is 90, whereas 45 and -90 are refused.
  std::vector<Case> cases = {
      {"page", "0", {}, page(0)},
      {"page", "1", {}, page(0)},
      {"page", "+3", {}, page(2)},
      {"page", "99", {}, page(2)},
      {"page", " 2", "invalid digit found in string"},
      {"page", "", "cannot parse integer from empty string"},
      {"page", "99999999999999999999", "number too large to fit in target type"},
      {"zoom", "150%%", {}, zoom(1.5f)},
      {"zoom", "8", {}, zoom(0.08f)},
      {"zoom", "abc", "invalid float literal"},
      {"zoom", "%", "cannot parse float from empty string"},
      {"zoom", "inf", "zoom must be a percentage from 8 to 6400"},
      {"zoom", "NaN", "zoom must be a percentage from 8 to 6400"},
      {"zoom", "1e9", "zoom must be a percentage from 8 to 6400"},
      {"zoom", "7.9", "zoom must be a percentage from 8 to 6400"},
      {"find", "hello", {}, [](FolvexApp& a) {
         // Setting the option must create the find state; the ASSERT keeps the two lines below
         // from reading through an empty one.
         ASSERT_TRUE(a.active()->find);
         EXPECT_EQ(a.active()->find->query, "hello");
         EXPECT_EQ(a.active()->find->searched, "hello") << "the search ran";
       }},
      {"select", "1, 3,5", {}, [](FolvexApp& a) {
         // The document is shorter than five pages: the page past its end is dropped.
         EXPECT_EQ(a.active()->selected_pages, (std::vector<std::size_t>{0, 2}));
       }},
      {"select", "1,,3", "select: comma-separated page numbers"},
      {"select", "1,", "select: comma-separated page numbers"},
      {"layout", " Two-Up ", {}, [](FolvexApp& a) {
         // The layout name is trimmed and matched without regard to case, unlike "cover", where
         // "On" is refused.
         EXPECT_EQ(a.active()->layout, folvex_ui::canvas::PageLayout::TwoUp);
       }},
      {"layout", "grid", "layout must be continuous, single or two-up"},
      {"cover", "on", "switch to two-page view first to show the cover page"},
      {"cover", "On", "cover must be on or off"},
      {"cover", "off", {}, [](FolvexApp& a) { EXPECT_FALSE(a.active()->cover_page); }},
      {"rotate", "450", {}, [](FolvexApp& a) { EXPECT_EQ(a.active()->rotation, 90); }},
      {"rotate", "45", "rotate: 0, 90, 180 or 270"},
      {"rotate", "-90", "rotate: 0, 90, 180 or 270"},
      {"fields", "off", {}, [](FolvexApp& a) { EXPECT_FALSE(a.active()->highlight_fields); }},
      {"fields", "yes", {}, [](FolvexApp& a) { EXPECT_TRUE(a.active()->highlight_fields); }},
      {"organize", "1", {}, [](FolvexApp& a) { EXPECT_TRUE(a.active()->organize); }},
      {"notice", "off", {}, [](FolvexApp& a) { EXPECT_TRUE(a.active()->notice_dismissed); }},
      {"comment", " 2 : 3", {}, [](FolvexApp& a) {
         // Page and index both count from one in the option and from zero in the selection, and
         // blanks around either are ignored: " 2 : 3" selects page 1, index 2.
         EXPECT_EQ(a.active()->comments.selection, (std::pair<std::size_t, std::size_t>{1, 2}));
       }},
      {"comment", "2", "comment: PAGE:INDEX"},
      {"comment", "x:1", "comment: PAGE:INDEX"},
      {"grid-zoom", "300", {}, [](FolvexApp& a) { EXPECT_FLOAT_EQ(a.active()->grid_zoom, 3.0f); }},
      {"grid-zoom", "49.9", "grid-zoom must be between 50 and 300"},
      {"grid-zoom", "x", "invalid float literal"},
      {"layer", "Notes=on=off", {}, [](FolvexApp& a) {
         // The session's record is looked up by the tab's document handle, to make sure the file
         // really has one layer before the effect of hiding it is judged.
         const auto* record = a.session.find(a.active()->doc);
         ASSERT_EQ(record->info.layers.size(), 1u);
         EXPECT_EQ(a.active()->content_generation, 1u) << "hiding the layer redraws the pages";
       }},
      {"layer", "Notes", "expected NAME=on|off"},
      {"layer", "Other=on", "no layer named Other"},
  };
  // The flag is the last member of a row and was left at false throughout the table. Without this
  // loop the rows would run on a state with no active tab.
  for (auto& c : cases) c.needs_document = true;
  run(cases);
  // Cover on in the two-up layout.
  auto app = with_document();
  // The layout has to come first: the table above shows "cover" with "on" refused while the tab is
  // in its starting layout.
  ASSERT_TRUE(app.set_option("layout", "two-up"));
  ASSERT_TRUE(app.set_option("cover", "on"));
  EXPECT_TRUE(app.active()->cover_page);
}

TEST(Options, ViewKeysNeedTheActiveTab) {
  auto app = with_document();
  // The document was opened but Home is in front, so what counts is the active tab and not whether
  // a file is open somewhere.
  ASSERT_TRUE(app.set_option("home", ""));
  for (const char* key : {"page", "zoom", "find", "select", "layout", "cover", "rotate", "fields",
                          "organize", "notice", "comment", "grid-zoom"}) {
    // "1" is no valid value for "layout", "cover" or "comment", yet the error is about the
    // document. The test for an active tab must therefore come before the value is looked at.
    const auto r = app.set_option(key, "1");
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(r.error(), fmt::format("`{}` needs an open document", key));
  }
  EXPECT_EQ(app.set_option("layer", "A=on").error(), "`layer` needs an open document");
}

TEST(Options, Preferences) {
  // Matching differs from key to key. "language", "ui-scale", "scroll_speed" and "default-zoom"
  // ignore case; "theme", "combine-view" and "flatten-fill-sign" do not. The author is stored with
  // its blanks as typed, although a name read from the settings text is trimmed.
  run({
      {"theme", "dark", {}, [](FolvexApp& a) {
         // The preference and the dark flag are separate fields, and the option has to update both
         // at once.
         EXPECT_EQ(a.theme_preference, folvex_ui::ThemePreference::Dark);
         EXPECT_TRUE(a.dark);
       }},
      {"theme", "Dark", "theme must be light, dark, or system"},
      {"language", "PT-BR", {}, [](FolvexApp& a) { EXPECT_EQ(a.language, "pt-br"); }},
      {"language", "AUTO", {}, [](FolvexApp& a) { EXPECT_EQ(a.language, "auto"); }},
      {"language", "xx",
       "language must be one of auto, en, ja, zh-hans, zh-hant, cs, pt-br, de, es, fr, ru, bg, te, "
       "hu, uk, it, ar, pl"},
      {"ui-scale", " 150 % ", {}, [](FolvexApp& a) { EXPECT_FLOAT_EQ(a.ui_scale.value_or(0), 1.5f); }},
      {"ui-scale", "Auto", {}, [](FolvexApp& a) { EXPECT_FALSE(a.ui_scale); }},
      {"ui-scale", "big", "ui-scale must be auto or a percentage, not big"},
      {"ui-scale", "301", "ui-scale must be between 50% and 300%"},
      // The image dialogs' stand-in answers: a path as written, or paths one a line.
      {"image-answer", "", {}, [](FolvexApp& a) {
         // Comparing the optional with a plain path passes just when it holds a value, so an unset
         // answer would fail here.
         EXPECT_EQ(a.preset_answer_path, std::filesystem::path());
       }},
      {"image-answers", "/p/a b.png\n/p/c.jpg\n", {}, [](FolvexApp& a) {
         // The list is split at line ends alone, so the blank in "a b.png" stays, and the closing
         // line end adds no third path.
         EXPECT_EQ(a.preset_answer_list,
                   (folvex_ui::pickers::Paths{"/p/a b.png", "/p/c.jpg"}));
         EXPECT_FALSE(a.preset_answer_path);
       }},
      {"scroll_speed", "FAST", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.scroll_speed, folvex_ui::ScrollSpeed::Fast);
       }},
      {"scroll_speed", "quick", "scroll_speed must be slow, normal, or fast"},
      {"default-zoom", " Fit-Page ", {}, [](FolvexApp& a) {
         // Read back through zoom_name, which covers the fit modes and percentages alike; the next
         // row shows a percentage returning with its sign.
         EXPECT_EQ(folvex_ui::canvas::ViewDefaults::zoom_name(a.view_defaults), "fit-page");
       }},
      {"default-zoom", "125%", {}, [](FolvexApp& a) {
         EXPECT_EQ(folvex_ui::canvas::ViewDefaults::zoom_name(a.view_defaults), "125%");
       }},
      {"default-zoom", "7", "default-zoom must be fit-width, fit-page or a percentage from 8 to 6400"},
      {"default-layout", "single", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.view_defaults.layout, folvex_ui::canvas::PageLayout::Single);
       }},
      {"default-layout", "book", "default-layout must be continuous, single or two-up"},
      {"combine-view", "list", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.combine_view, folvex_ui::combine_ui::View::List);
       }},
      {"combine-view", "List", "combine-view must be grid or list"},
      {"combine-zoom", "200%", {}, [](FolvexApp& a) { EXPECT_FLOAT_EQ(a.combine_zoom, 2.0f); }},
      {"combine-zoom", "59", "combine-zoom must be between 60 and 200"},
      {"combine-zoom", "", "cannot parse float from empty string"},
      {"flatten-fill-sign", "true", {}, [](FolvexApp& a) { EXPECT_TRUE(a.flatten_fill_sign); }},
      {"flatten-fill-sign", "yes", "flatten-fill-sign must be true or false"},
      {"author", "  Ann  ", {}, [](FolvexApp& a) { EXPECT_EQ(a.comment_prefs.author, "  Ann  "); }},
      {"date-format", "yyyy-mm-dd", {}, [](FolvexApp& a) {
         EXPECT_EQ(a.session.date_format, "yyyy-mm-dd");
       }},
      {"date-language", "auto", {}, [](FolvexApp& a) { EXPECT_FALSE(a.session.date_language); }},
  });
  // The session's own refusal comes back as it is.
  auto app = FolvexApp::make();
  // The wording is fetched from a session asked directly, so the test holds when that text changes
  // and fails if the option rewrites it. The ASSERT confirms that there is an error to read.
  auto expected = folvex_engine::Session{}.set_date_language("zz-unknown");
  ASSERT_FALSE(expected);
  EXPECT_EQ(app.set_option("date-language", "zz-unknown").error(), expected.error());
}

TEST(Options, AnEmptyImageAnswerListBringsTheDialogsBack) {
  auto app = FolvexApp::make();
  ASSERT_TRUE(app.set_option("image-answer", "/p/a.png"));
  ASSERT_TRUE(app.set_option("image-answers", "/p/b.png"));
  // Setting the list must leave the single path in place. It also makes sure both answers exist
  // beforehand, as otherwise the two checks at the end would pass without anything having been
  // cleared.
  EXPECT_TRUE(app.preset_answer_path && app.preset_answer_list);
  ASSERT_TRUE(app.set_option("image-answers", ""));
  EXPECT_FALSE(app.preset_answer_path);
  EXPECT_FALSE(app.preset_answer_list);
}

}  // namespace
}  // namespace folvex_ui_tests
