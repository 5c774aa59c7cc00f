// The Encrypt dialog's rules: the first problem of what was typed, the password's strength, the
// edit it hands over and the permission value the engine makes of it.
#include <gtest/gtest.h>

#include "folvex/engine/edit.h"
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

} // namespace
