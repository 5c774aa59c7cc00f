// Long arrays and dictionaries read by the lexer: every item kept in order, and a repeated key
// replacing the value where it first stands, however far apart the repeats are.
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "folvex/cos/parser.h"

namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::parser::Lexer;

std::span<const std::uint8_t> span_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(LexerLongLists, ArraysKeepEveryItemInOrder) {
  for (int count : {0, 1, 7, 8, 9, 16, 17, 100}) {
    SCOPED_TRACE(count);
    std::string in = "[";
    Array want;
    for (int i = 0; i < count; ++i) {
      // Nested arrays as items: each level gathers its own items.
      in += i % 3 == 0 ? fmt::format("[{} ({})] ", i, i) : fmt::format("{} ", i);
      want.push_back(i % 3 == 0 ? Object(Array{Object(std::int64_t{i}),
                                               Object::string(std::to_string(i))})
                                : Object(std::int64_t{i}));
    }
    in += "]";
    Lexer lx(span_of(in));
    auto got = lx.object();
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, Object(want));
    EXPECT_EQ(lx.pos, in.size());
  }
}

TEST(LexerLongLists, RepeatedKeysReplaceInPlaceAsDictSetDoes) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // in file order; the value of each is its position
  };
  const std::vector<Case> cases = {
      {"repeat within the first eight", {"A", "B", "A", "C"}},
      {"repeat of an early key after the eighth",
       {"K0", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K2", "K9", "K0"}},
      {"repeat of a late key",
       {"K0", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9", "K10", "K9", "K8"}},
      {"one key many times", {"X", "X", "X", "X", "X", "X", "X", "X", "X", "X", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = "<<";
    Dict want;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      in += fmt::format("/{} {} ", c.keys[i], i);
      want.set(c.keys[i], Object(static_cast<std::int64_t>(i)));
    }
    in += ">>";
    Lexer lx(span_of(in));
    auto got = lx.object();
    ASSERT_TRUE(got.has_value()) << got.error().message();
    ASSERT_NE(got->as_dict(), nullptr);
    EXPECT_EQ(*got->as_dict(), want);
    EXPECT_EQ(lx.pos, in.size());
  }
}

}  // namespace
