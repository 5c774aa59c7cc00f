// The password protection a user asks for: which settings are refused, and the permission bits
// the new encryption gets.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "folvex/engine/protection.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::Protection;

// Only these three fields are set. Printing, changes, copying and accessibility keep the defaults
// of Protection, so a test that depends on them has to set them itself.
Protection with(std::optional<std::string> open, std::optional<std::string> permissions,
                std::uint8_t compatibility = 3) {
  Protection p;
  p.open_password = std::move(open);
  p.permissions_password = std::move(permissions);
  p.compatibility = compatibility;
  return p;
}

// These texts are compared whole with what validate() returns, so rewording a refusal in the
// engine means changing it here too.
constexpr const char *no_password =
    "enter a password to open the document, a permissions password, or both";
constexpr const char *same = "the open password and the permissions password must be different";
constexpr const char *empty = "passwords can't be empty";
constexpr const char *ascii_only = "this compatibility level supports only plain ASCII passwords; "
                                   "use AES-256 (PDF 1.7 extension level 8 and later)";

// Some settings break two rules at once, and the refusal shows which rule is checked first: a
// missing password, then equal passwords, then an empty one, then characters outside printable
// ASCII. Two empty passwords therefore give the "different" message, not the "empty" one.
TEST(ProtectionValidate, RulesApplyInOrder) {
  struct Case {
    const char *name;
    Protection protection;
    const char *refusal; // null: valid
  };
  const Case cases[] = {
      {"nothing given", with(std::nullopt, std::nullopt), no_password},
      {"open only", with("u", std::nullopt), nullptr},
      {"permissions only", with(std::nullopt, "o"), nullptr},
      {"both different", with("u", "o"), nullptr},
      {"both equal", with("same", "same"), same},
      // Equal empty passwords are first of all equal.
      {"both empty", with("", ""), same},
      {"empty open", with("", "o"), empty},
      {"empty permissions", with("u", ""), empty},
      {"non-ASCII with AES-256", with("pässwört", "o", 3), nullptr},
      {"non-ASCII with 128-bit RC4", with("pässwört", "o", 1), ascii_only},
      {"non-ASCII permissions with 128-bit AES", with("u", "\xc3\xa9t\xc3\xa9", 2), ascii_only},
      {"control character with 40-bit RC4", with("tab\there", std::nullopt, 0), ascii_only},
      {"DEL with 40-bit RC4", with("x\x7f", std::nullopt, 0), ascii_only},
      {"printable ASCII edges with 40-bit RC4", with(" ~", "!}", 0), nullptr},
      // The empty rule comes before the ASCII rule.
      {"empty and non-ASCII with RC4", with("", "é", 1), empty},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = c.protection.validate();
    // ASSERT_FALSE leaves the test at the first setting wrongly accepted, because a result that
    // holds no error has none to compare in the next line.
    if (c.refusal) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.refusal);
    } else {
      EXPECT_TRUE(result) << result.error();
    }
  }
}

// Printing and changes are levels, while copying and accessibility are switches. High-resolution
// printing (0x804) contains the low-resolution bit 0x4, and copying (0x210) contains the
// accessibility bit 0x200. Page assembly (0x400) is not part of the higher change levels, so
// everything offered together gives 0xB3C, without 0x400.
TEST(ProtectionPermissionBits, CombinesTheChosenRights) {
  struct Case {
    const char *name;
    std::uint8_t printing;
    std::uint8_t changes;
    bool copy;
    bool accessibility;
    std::int32_t bits;
  };
  const Case cases[] = {
      {"nothing allowed", 0, 0, false, false, 0},
      {"low-resolution printing", 1, 0, false, false, 0x4},
      {"high-resolution printing", 2, 0, false, false, 0x804},
      {"page assembly", 0, 1, false, false, 0x400},
      {"forms and signing", 0, 2, false, false, 0x100},
      {"forms and comments", 0, 3, false, false, 0x120},
      {"anything but extracting", 0, 4, false, false, 0x128},
      {"copying", 0, 0, true, false, 0x210},
      {"accessibility", 0, 0, false, true, 0x200},
      {"everything offered", 2, 4, true, true, 0x804 | 0x128 | 0x210},
      {"unknown levels grant nothing", 7, 9, false, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The permissions password is needed here: without one, permission_bits() gives -1 whatever
    // rights are chosen.
    Protection p = with("u", "o");
    p.printing = c.printing;
    p.changes_allowed = c.changes;
    p.allow_copy = c.copy;
    p.allow_accessibility = c.accessibility;
    EXPECT_EQ(p.permission_bits(), c.bits);
  }
}

// With only an open password the chosen rights don't count. Both levels are set to 0, which would
// otherwise grant no printing or changes, and the result is still -1, that is, all 32 bits set.
TEST(ProtectionPermissionBits, EverythingWithoutAPermissionsPassword) {
  Protection p = with("u", std::nullopt);
  p.printing = 0;
  p.changes_allowed = 0;
  EXPECT_EQ(p.permission_bits(), -1);
}

} // namespace
} // namespace folvex_engine_tests
