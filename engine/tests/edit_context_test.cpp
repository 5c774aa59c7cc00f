// Fresh comment identifiers and random bytes of an edit, and collected script output.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "folvex/engine/edit_context.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::EditCtx;

// 8-4-4-4-12 lower-case hexadecimal digits, version 4, variant 8, 9, a or b.
bool is_uuid_v4(const std::string &text) {
  // The length check comes first so that the later reads at indexes 14 and 19 are in range for
  // every string that reaches them.
  if (text.size() != 36)
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The hyphens sit after 8, 12, 16 and 20 digits, and each earlier hyphen shifts the next by
    // one, which gives 8, 13, 18 and 23.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-')
        return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Index 14 opens the third group and carries the version digit; index 19 opens the fourth and
  // carries the variant. For "e220a839-7b1d-4daf-ae78-9e6aa1b965f4" these are '4' and 'a', so the
  // text passes.
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

TEST(EditCtxMeta, GivesDistinctVersion4IdentifiersWithTheEditsDate) {
  EditCtx ctx;
  ctx.date = "D:20261215094700Z";
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto meta = ctx.meta();
    ASSERT_TRUE(is_uuid_v4(meta.name)) << meta.name;
    EXPECT_TRUE(seen.insert(meta.name).second) << "repeated " << meta.name;
    EXPECT_EQ(meta.date, ctx.date);
  }
  // Each identifier moves the counter by two, so 200 of them take it from 0 to 400.
  EXPECT_EQ(ctx.counter, 400u);

  EditCtx undated;
  EXPECT_EQ(undated.meta().date, std::nullopt);
}

TEST(EditCtxMeta, IdentifiersDoNotFollowFromTheSeed) {
  // Two edits whose documents, counters and clocks agree must still not share identifiers or
  // random bytes.
  EditCtx a, b;
  // With equal seeds and equal counters the seeded stream alone would give both edits the same
  // values, so the inequalities hold only while real random bytes are mixed in or used instead.
  // The counters still agree at the second check, since each edit has drawn exactly one identifier
  // by then.
  a.seed = b.seed = 0x54414d4245524c59ULL;
  EXPECT_NE(a.meta().name, b.meta().name);
  EXPECT_NE(a.entropy(), b.entropy());
}

TEST(EditCtxEntropy, GivesFreshBytesAndAdvancesByFour) {
  EditCtx ctx;
  // Starting at 6 shows that each draw adds to the counter instead of setting it: 6 + 4 + 4 = 14.
  ctx.counter = 6;
  const auto first = ctx.entropy();
  const auto second = ctx.entropy();
  EXPECT_EQ(ctx.counter, 14u);
  EXPECT_NE(first, second);
  // 32 random bytes are not all alike (a chance of 2^-248).
  EXPECT_NE(std::set<std::uint8_t>(first.begin(), first.end()).size(), 1u);
}

// With the random source failing, draws come from the seeded SplitMix64 stream: two stream
// positions per identifier, four per 32 bytes.
class SeededFallback : public ::testing::Test {
protected:
  void SetUp() override {
    folvex_engine::set_random_source_for_testing([](std::span<std::uint8_t>) { return false; });
  }
  // The replacement source is not tied to the fixture object, so it has to be cleared here. If it
  // stayed, a later test that expects fresh bytes would get the repeatable stream. GoogleTest runs
  // this even after a failed assertion in the test body.
  void TearDown() override { folvex_engine::set_random_source_for_testing(nullptr); }
};

TEST_F(SeededFallback, IdentifiersFollowTheSeededStream) {
  // Reference outputs of SplitMix64 seeded with 0: e220a8397b1dcdaf, 6e789e6aa1b965f4, …
  struct Case {
    std::uint64_t seed, counter;
    std::string id;
  };
  // An identifier prints its two stream words high byte first and then overwrites the version and
  // variant bits. For seed 0, e220a8397b1dcdaf ends in cdaf, which becomes 4daf, and the leading
  // 6e of the second word becomes ae. The second case starts at position 6, so it also covers a
  // counter that is not zero.
  const std::vector<Case> cases = {
      {0, 0, "e220a839-7b1d-4daf-ae78-9e6aa1b965f4"},
      {0x54414d4245524c59ULL, 6, "4e1c94c9-48fa-44c8-ae6e-cd6f9144862c"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    EditCtx ctx;
    ctx.seed = c.seed;
    ctx.counter = c.counter;
    const auto meta = ctx.meta();
    EXPECT_EQ(meta.name, c.id);
    EXPECT_TRUE(is_uuid_v4(meta.name));
    EXPECT_EQ(ctx.counter, c.counter + 2);
    // The next identifier takes the next positions.
    EXPECT_NE(ctx.meta().name, c.id);
  }
}

TEST_F(SeededFallback, EntropyTakesFourStreamPositions) {
  EditCtx ctx;
  const auto bytes = ctx.entropy();
  EXPECT_EQ(ctx.counter, 4u);
  // Little-endian words: e220a8397b1dcdaf, 6e789e6aa1b965f4, 06c45d188009454f, f88bb8a8724c81ec.
  const std::array<std::uint8_t, 32> expected = {0xaf, 0xcd, 0x1d, 0x7b, 0x39, 0xa8, 0x20, 0xe2,
                                                 0xf4, 0x65, 0xb9, 0xa1, 0x6a, 0x9e, 0x78, 0x6e,
                                                 0x4f, 0x45, 0x09, 0x80, 0x18, 0x5d, 0xc4, 0x06,
                                                 0xec, 0x81, 0x4c, 0x72, 0xa8, 0xb8, 0x8b, 0xf8};
  // The words are those the identifier test uses, but stored low byte first: e220a8397b1dcdaf
  // becomes af cd 1d 7b 39 a8 20 e2.
  EXPECT_EQ(bytes, expected);
  // A meta after it does not reuse those positions.
  EXPECT_NE(ctx.meta().name, "e220a839-7b1d-4daf-ae78-9e6aa1b965f4");
}

TEST(UuidText, SetsVersionAndVariantOverTheBytes) {
  struct Case {
    std::array<std::uint8_t, 16> bytes;
    std::string text;
  };
  std::array<std::uint8_t, 16> counting{};
  // The factor 17 repeats the index in both hex digits, 0x00, 0x11 up to 15 * 17 = 0xff, so a byte
  // printed in the wrong place is easy to spot.
  for (std::size_t i = 0; i < counting.size(); ++i)
    counting[i] = static_cast<std::uint8_t>(i * 17);
  // Only the top four bits of byte 6 and the top two of byte 8 are replaced. From 0xff they give
  // 4f and bf; in the counting bytes 0x66 becomes 46, while 0x88 already has the variant bits and
  // stays 88.
  const std::vector<Case> cases = {
      {{}, "00000000-0000-4000-8000-000000000000"},
      {std::array<std::uint8_t, 16>{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                    0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {counting, "00112233-4455-4677-8899-aabbccddeeff"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(folvex_engine::uuid_v4_text(c.bytes), c.text);
  }
}

TEST(JsOutput, AppendKeepsEachListsOrder) {
  folvex_engine::js::JsOutput out;
  out.alerts = {"a1"};
  out.errors = {"e1"};
  folvex_engine::js::JsOutput more;
  more.alerts = {"a2", "a3"};
  more.console = {"c1"};
  more.requests = {folvex_js::Request{folvex_js::Request::Beep{}}};
  more.errors = {"e2"};
  more.notes = {"n1"};
  // Alerts and errors have entries on both sides and show that the receiver's own lines come
  // first; the other lists start empty in the receiver and show that nothing is lost there.
  out.append(more);
  EXPECT_EQ(out.alerts, (std::vector<std::string>{"a1", "a2", "a3"}));
  EXPECT_EQ(out.console, (std::vector<std::string>{"c1"}));
  EXPECT_EQ(out.requests.size(), 1u);
  EXPECT_EQ(out.errors, (std::vector<std::string>{"e1", "e2"}));
  EXPECT_EQ(out.notes, (std::vector<std::string>{"n1"}));
  EXPECT_FALSE(out.empty());
  EXPECT_TRUE(folvex_engine::js::JsOutput{}.empty());
  folvex_engine::js::JsOutput noted;
  noted.notes = {"n2"};
  EXPECT_FALSE(noted.empty()) << "a line for the log alone is output too";
}

} // namespace
} // namespace folvex_engine_tests
