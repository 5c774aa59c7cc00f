// The Encrypt dialog's rules: the first problem of what was typed, the password's strength, the
// edit it hands over and the permission value the engine makes of it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <map>
#include <sstream>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/protect/protect.h"

namespace {

namespace protect_ui = folvex_ui::protect;

TEST(ProtectDraft, FirstProblemOfTheTypedPasswords) {
  const std::string none;
  struct Case {
    std::string password, confirm;
    std::uint8_t compatibility;
    std::string problem;
  };
  const std::string ascii_only = "This compatibility level supports only plain ASCII passwords.";
  const std::vector<Case> cases = {
      {"", "", 3, "Type a password."},
      {"", "abc", 3, "Type a password."},
      {"secret1", "secret2", 3, "The passwords don't match."},
      {"secret", "secre", 3, "The passwords don't match."},
      {"sécret", "sécret", 3, none},
      {"sécret", "sécret", 2, ascii_only},
      {"sécret", "sécret", 1, ascii_only},
      {"sécret", "sécret", 0, ascii_only},
      {"with space", "with space", 0, none},
      {"with\ttab", "with\ttab", 0, ascii_only},
      {"~plain!", "~plain!", 2, none},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.password + " / " + c.confirm + " @" + std::to_string(c.compatibility));
    protect_ui::ProtectDraft d;
    d.password = c.password;
    d.confirm = c.confirm;
    d.protection.compatibility = c.compatibility;
    EXPECT_EQ(std::string(d.problem().value_or("")), c.problem);
  }
}

TEST(ProtectDraft, StrengthFromClassesAndCharacters) {
  using S = protect_ui::Strength;
  struct Case {
    std::string password;
    S strength;
  };
  const std::vector<Case> cases = {
      {"abcdefgh", S::Weak},          // one class
      {"abcdEFGH", S::Medium},        // two classes, eight characters
      {"abcDEF12!?xy", S::Strong},    // four classes, twelve characters
      {"aB1!xyz", S::Weak},           // four classes, seven characters
      {"abcDEF12345", S::Medium},     // three classes, eleven characters
      {"abcdefghijklmnop", S::Weak},  // sixteen of one class
      {"aB1!", S::Weak},
      {"abcdefGHIJKL", S::Medium},    // twelve characters of two classes
      {"\u00e9\u00e8abcdEF", S::Medium}, // accented letters count as characters, not bytes
      {"\u00e9\u00e8abcdE", S::Weak},    // seven characters, nine bytes
      {"\u4e2d\u6587\u5b57abcd", S::Weak}, // ideographs have no case: one class
      {"abcd\u0663\u0664\u0665\u0666", S::Weak}, // Arabic-Indic digits: numeric, not ASCII
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(protect_ui::strength(c.password), c.strength);
  }
  EXPECT_EQ(protect_ui::strength_word(S::Strong), "Strong");
  EXPECT_EQ(protect_ui::strength_colour(S::Medium), (folvex_ui::theme::Color{232, 138, 26, 255}));
}

folvex_engine::Protection protection_in_edit(const protect_ui::ProtectDraft &d) {
  const folvex_engine::Edit edit = d.edit();
  const auto *p = std::get_if<folvex_engine::edits::ProtectWithPassword>(&edit.value);
  EXPECT_NE(p, nullptr);
  return p ? p->protection : folvex_engine::Protection{};
}

TEST(ProtectDraft, EditPutsThePasswordWhereTheChoiceSays) {
  protect_ui::ProtectDraft d;
  EXPECT_EQ(d, protect_ui::ProtectDraft{});
  EXPECT_TRUE(d.protection.allow_accessibility);
  EXPECT_EQ(d.protection.printing, 2);
  EXPECT_EQ(d.protection.compatibility, 3);
  d.password = d.confirm = "pw";
  const folvex_engine::Protection viewing = protection_in_edit(d);
  EXPECT_EQ(viewing.open_password, "pw");
  EXPECT_FALSE(viewing.permissions_password);
  // Viewing grants every right once opened, whatever the advanced rows say.
  d.protection.printing = 0;
  EXPECT_EQ(protection_in_edit(d).permission_bits(), -1);

  d.require_open_password = false;
  d.protection.printing = 1;
  d.protection.changes_allowed = 4;
  d.protection.allow_copy = false;
  d.protection.allow_accessibility = true;
  const folvex_engine::Protection editing = protection_in_edit(d);
  EXPECT_FALSE(editing.open_password);
  EXPECT_EQ(editing.permissions_password, "pw");
  EXPECT_EQ(static_cast<std::uint32_t>(editing.permission_bits()) & 0xFFFu, 0x32Cu);
  EXPECT_EQ(folvex_engine::Edit{d.edit()}.label(), "Protect with password");
}

// The dialog's rows as the user leaves them: what "Printing allowed", "Changes allowed" and the
// two boxes mean, in the words qpdf reads a file's permissions with. Written from the labels,
// not from the permission bits, so that the table below holds the file to what is shown.
std::map<std::string, bool> meaning_of_rows(const folvex_engine::Protection &p) {
  const std::uint8_t c = p.changes_allowed;
  return {
      {"extract for accessibility", p.allow_accessibility},
      {"extract for any purpose", p.allow_copy},
      {"print low resolution", p.printing >= 1},
      {"print high resolution", p.printing == 2},
      {"modify document assembly", c == 1},
      {"modify forms", c >= 2},
      {"modify annotations", c >= 3},
      {"modify other", c == 4},
      {"modify anything", false}, // no choice allows every change
  };
}

// qpdf --show-encryption of the saved file, its permission lines.
std::map<std::string, bool> qpdf_permission_lines(const folvex_cos::bytes::Buffer &saved,
                                                  std::string &revision) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "p.pdf", saved);
  const auto shown = folvex_testing::run_tool(
      {"qpdf", "--show-encryption", (dir / "p.pdf").string()}, /*keep_stderr=*/true);
  std::map<std::string, bool> lines;
  std::istringstream in(shown.output);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("R = "))
      revision = line;
    const auto colon = line.find(": ");
    if (colon == std::string::npos)
      continue;
    const std::string value = line.substr(colon + 2);
    if (value == "allowed" || value == "not allowed")
      lines[line.substr(0, colon)] = value == "allowed";
  }
  return lines;
}

// Every compatibility level × printing × changes × copying × screen readers, chosen in the
// dialog's order (level first, then the rows top to bottom) through its state model: what the
// rows show after the choices is what qpdf reads from the saved file, row by row. At 40-bit RC4
// "Low Resolution" and the Changes choices revision 2 can't write are not taken, and the
// screen-reader box shows the copying box.
TEST(ProtectDraft, SavedPermissionsAreWhatTheRowsShowAtEveryLevel) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const std::string page =
      "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages "
      "/Kids [3 0 R] /Count 1 >> endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 "
      "200 200] >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
  const char *revisions[] = {"R = 2", "R = 3", "R = 4", "R = 6"};
  // A saved file per distinct protection: many choices end in the same state.
  std::map<std::string, std::pair<std::map<std::string, bool>, std::string>> read_back;
  for (std::uint8_t level = 0; level < 4; ++level)
    for (std::uint8_t printing = 0; printing < 3; ++printing)
      for (std::uint8_t changes = 0; changes < 5; ++changes)
        for (const bool copy : {false, true})
          for (const bool readers : {false, true}) {
            const std::string row = fmt::format("level {} printing {} changes {} copy {} readers {}",
                                                level, printing, changes, copy, readers);
            SCOPED_TRACE(row);
            protect_ui::ProtectDraft d;
            d.require_open_password = false;
            d.password = d.confirm = "owner";
            folvex_engine::Protection &p = d.protection;
            p.compatibility = level;
            protect_ui::fit_to_level(p);
            if (protect_ui::printing_offered(level, printing))
              p.printing = printing;
            protect_ui::fit_to_level(p);
            if (protect_ui::changes_offered(level, changes))
              p.changes_allowed = changes;
            protect_ui::fit_to_level(p);
            p.allow_copy = copy;
            protect_ui::fit_to_level(p);
            if (!protect_ui::accessibility_follows_copy(p))
              p.allow_accessibility = readers;
            protect_ui::fit_to_level(p);
            // What the rows show now; the edit is made from the same state.
            const folvex_engine::Protection shown = p;
            // Only what revision 2 can't write is turned away.
            EXPECT_EQ(shown.printing != printing, level == 0 && printing == 1);
            EXPECT_EQ(shown.changes_allowed != changes,
                      level == 0 && (changes == 1 || changes == 2 || changes == 4));
            EXPECT_EQ(shown.allow_accessibility != readers, (level == 0 || copy) && readers != copy);

            const std::string key = fmt::format("{} {} {} {} {}", level, shown.printing,
                                                shown.changes_allowed, shown.allow_copy,
                                                shown.allow_accessibility);
            if (!read_back.contains(key)) {
              folvex_engine::Session session;
              auto id = session.open("p.pdf", std::nullopt,
                                     std::make_shared<const folvex_cos::bytes::Buffer>(
                                         page.begin(), page.end()),
                                     std::nullopt);
              ASSERT_TRUE(id) << id.error().message();
              ASSERT_TRUE(session.apply(*id, d.edit()));
              const auto saved = session.save_bytes(*id);
              ASSERT_TRUE(saved) << saved.error().message();
              std::string revision;
              auto lines = qpdf_permission_lines(**saved, revision);
              read_back[key] = {std::move(lines), std::move(revision)};
            }
            const auto &[lines, revision] = read_back[key];
            EXPECT_EQ(revision, revisions[level]);
            EXPECT_EQ(lines, meaning_of_rows(shown));
          }
}

} // namespace
