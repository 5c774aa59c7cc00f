// Shortcut texts, what each enable rule asks of the session, the permission test on files whose
// permissions qpdf set, and the shown labels of Undo and Redo.
#include "folvex/engine/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/crypt/handler.h"
#include "folvex/testing/testing.h"

namespace {

namespace commands = folvex_engine::commands;
using commands::Condition;
using commands::Enable;
using commands::RuleTest;
using commands::Shortcut;
using folvex_edit::MarkKind;

// The label comes from the key text plus three flags, with true asking for symbols and false for
// names joined by plus signs. Expected texts are spelled out in full, so order and separators are
// checked along with the modifiers present.
TEST(ShortcutLabel, BuildsSymbolAndPlusJoinedTexts) {
  struct Case {
    Shortcut shortcut;
    const char *mac;
    const char *other;
  };
  // The flags after the key are command, shift and ctrl. Symbols come out as ⌃, ⇧, ⌘ whatever the
  // flag order, so {"Z", true, true, true} gives ⌃⇧⌘Z. In the other form command and ctrl both map
  // to Ctrl, which leads, hence Ctrl+Shift+Z.
  const std::vector<Case> cases = {
      {{"O", true, false, false}, "⌘O", "Ctrl+O"},
      {{"S", true, true, false}, "⇧⌘S", "Ctrl+Shift+S"},
      {{"H", true, false, true}, "⌃⌘H", "Ctrl+H"}, // Ctrl once for command and ctrl
      {{",", true, false, false}, "⌘,", "Ctrl+,"},
      {{"3", true, false, false}, "⌘3", "Ctrl+3"},
      {{"Z", true, true, true}, "⌃⇧⌘Z", "Ctrl+Shift+Z"},
      {{"H", false, false, true}, "⌃H", "Ctrl+H"},
      {{"X", false, true, false}, "⇧X", "Shift+X"},
      {{"F", false, false, false}, "F", "F"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(c.shortcut.label(true), c.mac);
    EXPECT_EQ(c.shortcut.label(false), c.other);
  }
}

// Goes through commands::find, so this fails when a table entry is renamed, loses its shortcut or
// gets another key, even if the label building above still works.
TEST(ShortcutLabel, NamesTheTableShortcuts) {
  struct Case {
    const char *id;
    const char *mac;
    const char *other;
  };
  const std::vector<Case> cases = {
      {"file.save_as", "⇧⌘S", "Ctrl+Shift+S"}, {"view.read_mode", "⌃⌘H", "Ctrl+H"},
      {"app.preferences", "⌘,", "Ctrl+,"},     {"view.fit_visible", "⌘3", "Ctrl+3"},
      {"edit.redo", "⇧⌘Z", "Ctrl+Shift+Z"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    const commands::CommandSpec *spec = commands::find(c.id);
    // Fatal checks come first because the lines below dereference the entry and its optional
    // shortcut.
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(spec->shortcut.has_value());
    EXPECT_EQ(spec->shortcut->label(true), c.mac);
    EXPECT_EQ(spec->shortcut->label(false), c.other);
  }
}

TEST(EnableRules, AskWhatEachRuleNeeds) {
  struct Case {
    const char *name;
    Enable enable;
    RuleTest expected;
  };
  // The masks are written as numbers here instead of being taken from the header, so a changed bit
  // in the rules shows up as a mismatch and does not move both sides together.
  constexpr std::uint32_t assemble = 1024, modify = 8, annotate = 32, fill_forms = 256, copy = 16,
                          print = 4;
  // 0xF3C is 3900: the six masks above add up to 1852, and 512 and 2048 make up the rest. A rule
  // that asks for all of it therefore fails when any one of the eight bits is missing.
  constexpr std::uint32_t all = 0xF3C;
  // The numbers in each expected value are any_of, where one matching bit is enough, then all_of,
  // where every bit is needed. FillForm has 32 | 256 = 288 in any_of, so either bit lets it
  // through. FormData needs the editor and form fields but no permission bit.
  const std::vector<Case> cases = {
      {"Always", Enable::Always, {false, false, 0, 0, Condition::None}},
      {"Document", Enable::Document, {true, false, 0, 0, Condition::None}},
      {"CoverPage", Enable::CoverPage, {true, false, 0, 0, Condition::None}},
      {"Copy", Enable::Copy, {true, false, copy, 0, Condition::None}},
      {"Print", Enable::Print, {true, false, print, 0, Condition::None}},
      {"Organize", Enable::Organize, {true, true, assemble | modify, 0, Condition::None}},
      {"Modify", Enable::Modify, {true, true, modify, 0, Condition::None}},
      {"Annotate", Enable::Annotate, {true, true, annotate, 0, Condition::None}},
      {"FillForm", Enable::FillForm, {true, true, annotate | fill_forms, 0, Condition::FormFields}},
      {"Comments", Enable::Comments, {true, true, modify, 0, Condition::Annotations}},
      {"FormEdit", Enable::FormEdit, {true, true, modify, 0, Condition::FormFields}},
      {"FormData", Enable::FormData, {true, true, 0, 0, Condition::FormFields}},
      {"Redactions", Enable::Redactions, {true, true, modify, 0, Condition::RedactMarks}},
      {"HasMark", Enable::HasMark(MarkKind::Watermark), {true, true, modify, 0, Condition::Mark}},
      {"Secure", Enable::Secure, {true, true, 0, all, Condition::None}},
      {"Unsecure", Enable::Unsecure, {true, true, 0, all, Condition::Encrypted}},
      {"Undo", Enable::Undo, {true, true, 0, 0, Condition::UndoEntries}},
      {"Redo", Enable::Redo, {true, true, 0, 0, Condition::RedoEntries}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Fields are compared one by one, so a failure tells which part of the rule differs.
    const RuleTest got = commands::rule_test(c.enable);
    EXPECT_EQ(got.document, c.expected.document);
    EXPECT_EQ(got.editor, c.expected.editor);
    EXPECT_EQ(got.any_of, c.expected.any_of);
    EXPECT_EQ(got.all_of, c.expected.all_of);
    EXPECT_EQ(got.condition, c.expected.condition);
  }
}

// HasMark is the rule that carries a value. The kind has to survive construction, take part in
// equality and be absent from a rule such as Modify.
TEST(EnableRules, HasMarkCarriesItsKind) {
  for (const MarkKind kind : {MarkKind::HeaderFooter, MarkKind::Watermark, MarkKind::Background}) {
    EXPECT_EQ(Enable::HasMark(kind).mark(), kind);
  }
  EXPECT_FALSE(Enable::Modify.mark().has_value());
  EXPECT_FALSE(Enable::HasMark(MarkKind::Watermark) == Enable::HasMark(MarkKind::Background));
  // HasMark and Modify ask for the same document, editor and permission bits and differ in their
  // condition, so equality has to look at the rule itself.
  EXPECT_FALSE(Enable::HasMark(MarkKind::HeaderFooter) == Enable::Modify);

  const commands::CommandSpec *update = commands::find("edit.watermark.update");
  const commands::CommandSpec *add = commands::find("edit.watermark");
  ASSERT_NE(update, nullptr);
  ASSERT_NE(add, nullptr);
  // An empty optional never equals a value, so this also fails if the update command has no kind
  // at all.
  EXPECT_EQ(update->enable.mark(), MarkKind::Watermark);
  // Adding a watermark must not depend on one being there already, while updating does.
  EXPECT_EQ(commands::rule_test(add->enable).condition, Condition::None);
}

// Without a document only the Always entries can run; without the editable state only
// Always, Document and CoverPage.
TEST(EnableRules, OnlyAlwaysEntriesNeedNoDocument) {
  std::vector<std::string_view> without_document;
  for (const commands::CommandSpec &spec : commands::COMMANDS) {
    const RuleTest test = commands::rule_test(spec.enable);
    const auto rule = spec.enable.rule();
    EXPECT_EQ(test.document, rule != Enable::Rule::Always) << spec.id;
    // Five rules do without the editor: Always, Document, CoverPage, Copy and Print. The last two
    // still carry a permission bit.
    EXPECT_EQ(test.editor, rule != Enable::Rule::Always && rule != Enable::Rule::Document &&
                               rule != Enable::Rule::CoverPage && rule != Enable::Rule::Copy &&
                               rule != Enable::Rule::Print)
        << spec.id;
    if (!test.document) {
      without_document.push_back(spec.id);
    }
  }
  // An exact count, so giving a command the Always rule, or taking it away, means changing this
  // number too. The ids below are samples from the list, not the whole of it.
  EXPECT_EQ(without_document.size(), 32u);
  for (const std::string_view id :
       {"file.open", "page.combine", "view.palette", "ui.dock.reset", "view.theme.dark",
        "actions.wizard", "form.merge_data", "ocr.recognize_batch", "sign.fill.signature.remove",
        "app.preferences", "help.about"}) {
    EXPECT_NE(std::ranges::find(without_document, id), without_document.end()) << id;
  }
  for (const std::string_view id : {"edit.undo", "file.revert", "file.save"}) {
    EXPECT_EQ(std::ranges::find(without_document, id), without_document.end()) << id;
  }
}

// Files encrypted by qpdf with chosen permissions, opened with a password, decide each rule's
// permission test through the handler the object layer installs.
class PermissionTest : public testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so no case starts without qpdf or the
  // plain file.
  void SetUp() override {
    ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
    plain_ = dir_ / "plain.pdf";
    // The file has no pages, which is enough because the cases look only at the security handler.
    ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--empty", plain_.string()}).exit_code, 0);
  }

  // The document encrypted with user password "u" and owner password "o".
  folvex_cos::document::Document encrypted(const std::vector<std::string> &options,
                                           const std::string &password) {
    // Every call writes to this one name, so each case replaces the encrypted file of the case
    // before it.
    const auto out = dir_ / "encrypted.pdf";
    std::vector<std::string> argv = {
        "qpdf", "--allow-weak-crypto", plain_.string(), "--encrypt", "u", "o"};
    // qpdf reads the key length right after the two passwords, so options must begin with it, as
    // in "256" or "128". The "--" added next ends the encryption options, and the output path has
    // to follow it.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", out.string()});
    const auto result = folvex_testing::run_tool(argv, true);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return open(out, password);
  }

  folvex_cos::document::Document open(const std::filesystem::path &path,
                                      std::optional<std::string> password) {
    auto buffer =
        std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
    auto document = folvex_cos::document::Document::open_with_stream_limit(
        std::move(buffer), std::move(password), std::uint64_t{1} << 30);
    // ASSERT macros need a function returning void, so a failed open is recorded here and an empty
    // Document is returned in its place.
    EXPECT_TRUE(document.has_value());
    return document ? std::move(*document) : folvex_cos::document::Document{};
  }

  folvex_testing::TempDir dir_;
  std::filesystem::path plain_;
};

TEST_F(PermissionTest, FollowsTheBitsOfTheOpeningPassword) {
  struct Case {
    const char *name;
    std::vector<std::string> options; // empty: not encrypted
    const char *password;
    bool organize, modify, annotate, fill_form, secure;
  };
  // Take --modify=form: Organize passes through 1024 and FillForm through 256, while Modify lacks
  // 8 and Annotate lacks 32. Secure fails too, since it needs all the bits. The owner password
  // passes everything even with --modify=none.
  const std::vector<Case> cases = {
      {"not encrypted", {}, "", true, true, true, true, true},
      {"user, everything allowed", {"256"}, "u", true, true, true, true, true},
      {"user, assembling only",
       {"256", "--modify=assembly"},
       "u",
       true,
       false,
       false,
       false,
       false},
      {"user, forms but not annotations",
       {"256", "--modify=form"},
       "u",
       true,
       false,
       false,
       true,
       false},
      {"user, no annotations", {"256", "--annotate=n"}, "u", true, true, false, true, false},
      {"user, nothing modifiable",
       {"256", "--modify=none"},
       "u",
       false,
       false,
       false,
       false,
       false},
      {"user, no extraction for accessibility",
       {"128", "--use-aes=n", "--accessibility=n"},
       "u",
       true,
       true,
       true,
       true,
       false},
      {"owner, nothing modifiable", {"256", "--modify=none"}, "o", true, true, true, true, true},
      {"owner, RC4, nothing modifiable",
       {"128", "--use-aes=n", "--modify=none"},
       "o",
       true,
       true,
       true,
       true,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const folvex_cos::document::Document document =
        c.options.empty() ? open(plain_, std::nullopt) : encrypted(c.options, c.password);
    EXPECT_EQ(document.security == nullptr, c.options.empty());
    // Borrowed from document, which must outlive it. It is null for the unencrypted case, where
    // every rule is expected to pass.
    const folvex_crypt::SecurityHandler *handler = document.security.get();
    const auto passes = [&](Enable enable) {
      return commands::permission_test(handler, commands::rule_test(enable));
    };
    EXPECT_EQ(passes(Enable::Organize), c.organize);
    EXPECT_EQ(passes(Enable::Modify), c.modify);
    // Comments and HasMark rest on the modify bit alone, so they share its expected column.
    EXPECT_EQ(passes(Enable::Comments), c.modify);
    EXPECT_EQ(passes(Enable::HasMark(MarkKind::Background)), c.modify);
    EXPECT_EQ(passes(Enable::Annotate), c.annotate);
    EXPECT_EQ(passes(Enable::FillForm), c.fill_form);
    EXPECT_EQ(passes(Enable::Secure), c.secure);
    // Unsecure passes for the unencrypted file as well: its Encrypted condition is not part of the
    // permission test.
    EXPECT_EQ(passes(Enable::Unsecure), c.secure);
    // Rules without permission bits never fail the test.
    for (const Enable enable : {Enable::Always, Enable::Document, Enable::Undo, Enable::Redo}) {
      // A zero any_of has to mean no requirement. Masking any permissions with zero gives zero, so
      // a bare bit test would refuse these rules.
      EXPECT_TRUE(passes(enable));
    }
  }
}

TEST(CurrentLabel, NamesThePendingEditForUndoAndRedoOnly) {
  struct Case {
    const char *id;
    std::optional<std::string_view> newest;
    const char *expected;
  };
  // The edit's name is appended after a space, and without one the plain label stays. Revert keeps
  // its label although an edit is pending, so the choice cannot rest on the enable rule.
  const std::vector<Case> cases = {
      {"edit.undo", std::nullopt, "Undo"},       {"edit.undo", "Rotate pages", "Undo Rotate pages"},
      {"edit.redo", std::nullopt, "Redo"},       {"edit.redo", "Delete pages", "Redo Delete pages"},
      {"file.revert", "Rotate pages", "Revert"}, // same rule as Undo, fixed label
      {"file.save", "Rotate pages", "Save"},     {"file.open", std::nullopt, "Open…"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " / " << c.newest.value_or("(none)"));
    const commands::CommandSpec *spec = commands::find(c.id);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(commands::current_label(*spec, c.newest), c.expected);
  }
}

} // namespace
