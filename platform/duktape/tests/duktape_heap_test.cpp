// What a heap's natives and blocks keep: each native function gives back the text it was built
// with however many are built, and the heap's blocks keep their contents as the script grows,
// shrinks and drops them across the sizes its allocator serves differently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/platform/duktape.h"

namespace {

using folvex_platform::duktape::Ctx;
using folvex_platform::duktape::Heap;
using folvex_platform::duktape::Limits;

int echo(Ctx &ctx) {
  ctx.push_text(ctx.captured());
  return 1;
}

struct Eval {
  std::string source;
  std::string result;
};

void eval_to_text(Ctx &ctx, void *data) {
  auto &e = *static_cast<Eval *>(data);
  ctx.eval(e.source);
  e.result = ctx.to_text(-1);
  ctx.pop();
}

std::string evaluated(Ctx &ctx, const std::string &source) {
  Eval e{source, {}};
  const auto failure = ctx.protect(eval_to_text, &e);
  EXPECT_FALSE(failure) << source << ": " << (failure ? failure->text : "");
  return e.result;
}

// Texts as a function would hold them: a character above U+FFFF comes back whole, an unpaired
// surrogate (which is not UTF-8) as its escape.
TEST(DuktapeNatives, EachFunctionGivesBackItsOwnTextPastAnyTable) {
  auto heap = Heap::create(Limits{});
  ASSERT_TRUE(heap.has_value());
  Ctx ctx = heap->ctx();
  constexpr int count = 40'000;  // beyond the 32,768 functions a magic number tells apart
  struct Named {
    int at;
    std::string text, back;
  };
  const std::vector<Named> special = {
      {7, "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {39'990, "late \xF0\x9F\x98\x80", "late \xF0\x9F\x98\x80"},
      {8, "half \xED\xA0\x80", "half \\uD800"},
      {39'991, "half \xED\xA0\x80", "half \\uD800"},
  };
  ctx.push_global();
  for (int i = 0; i < count; ++i) {
    std::string text = "field " + std::to_string(i);
    for (const Named &n : special)
      if (n.at == i)
        text = n.text;
    ctx.push_native(echo, 0, 0, text);
    ctx.def_value(-2, "f" + std::to_string(i), folvex_platform::duktape::all_attrs);
    // The same text again is another function giving back the same.
    if (i == 5 || i == 39'995) {
      ctx.push_native(echo, 0, 0, text);
      ctx.def_value(-2, "g" + std::to_string(i), folvex_platform::duktape::all_attrs);
    }
  }
  ctx.pop();
  for (const int i : {0, 1, 32'000, 32'767, 32'768, 39'999})
    EXPECT_EQ(evaluated(ctx, "f" + std::to_string(i) + "()"), "field " + std::to_string(i));
  for (const Named &n : special)
    EXPECT_EQ(evaluated(ctx, "f" + std::to_string(n.at) + "()"), n.back) << n.at;
  for (const int i : {5, 39'995}) {
    const std::string f = "f" + std::to_string(i), g = "g" + std::to_string(i);
    EXPECT_EQ(evaluated(ctx, g + "() + (" + f + " === " + g + ")"),
              "field " + std::to_string(i) + "false");
  }
}

TEST(DuktapeHeap, BlocksKeepTheirContentsAcrossSizes) {
  auto heap = Heap::create(Limits{});
  ASSERT_TRUE(heap.has_value());
  Ctx ctx = heap->ctx();
  struct Case {
    const char *what;
    std::string script, expected;
  };
  const Case cases[] = {
      // Strings of every length up to past a kilobyte, many dropped, the rest read back.
      {"strings", "var a = []; for (var i = 0; i < 3000; i++) { a.push('x'.repeat(i % 1100) + i);"
                  " if (i % 3) a[i] = null; } var n = 0; for (var i = 0; i < 3000; i += 3)"
                  " n += a[i].length + (a[i].slice(i % 1100) == String(i) ? 0 : 1e9); n",
       std::to_string([] {
         long n = 0;
         for (int i = 0; i < 3000; i += 3)
           n += i % 1100 + static_cast<long>(std::to_string(i).size());
         return n;
       }())},
      // An object's properties and an array's items grown one at a time (moved to larger
      // blocks, the small ones in place), then shrunk.
      {"growing", "var o = {}, a = []; for (var i = 0; i < 500; i++) { o['k' + i] = i; a[i] = i; }"
                  " var s = 0; for (var k in o) s += o[k]; a.length = 3; s + ':' + a.join()",
       "124750:0,1,2"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(evaluated(ctx, c.script), c.expected) << c.what;
}

TEST(DuktapeHeap, ManySmallBlocksStillMeetTheCap) {
  Limits limits;
  limits.memory_limit = std::size_t{16} << 20;
  auto heap = Heap::create(limits);
  ASSERT_TRUE(heap.has_value());
  Ctx ctx = heap->ctx();
  Eval e{"var a = []; for (;;) a.push({n: a.length});", {}};
  const auto failure = ctx.protect(eval_to_text, &e);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, folvex_platform::duktape::Failure::Kind::Memory);
}

struct Loaded {
  std::string bytecode;
  std::string result;
};

void run_loaded(Ctx &ctx, void *data) {
  auto &l = *static_cast<Loaded *>(data);
  ctx.run_bytecode(l.bytecode);
  l.result = ctx.to_text(-1);
  ctx.pop();
}

// A program compiled once runs in any later heap as its source would, each heap with its own
// state; a source that does not compile gives the engine's error text.
TEST(DuktapeBytecode, AProgramCompiledOnceRunsInEachHeapAsItsSource) {
  const std::string source =
      "var made = (function (base) { var n = base; return function () { return ++n; }; })(40);"
      " made(); made() + ' ' + typeof globalThis.made + ' caf\\u00e9 \\ud83d\\ude00'";
  const auto bytecode = folvex_platform::duktape::bytecode_of(source);
  ASSERT_TRUE(bytecode.has_value()) << bytecode.error();
  for (int run = 0; run < 2; ++run) {
    auto heap = Heap::create(Limits{});
    ASSERT_TRUE(heap.has_value());
    Ctx ctx = heap->ctx();
    Loaded l{*bytecode, {}};
    EXPECT_FALSE(ctx.protect(run_loaded, &l));
    EXPECT_EQ(l.result, "42 function caf\xC3\xA9 \xF0\x9F\x98\x80");
    auto source_heap = Heap::create(Limits{});
    ASSERT_TRUE(source_heap.has_value());
    Ctx source_ctx = source_heap->ctx();
    EXPECT_EQ(evaluated(source_ctx, source), l.result);
  }
  const auto broken = folvex_platform::duktape::bytecode_of("var = ;");
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("SyntaxError")) << broken.error();
}

// Compiling makes a heap of its own, which must leave the calling thread's call-stack limit to
// the heap that thread is running.
TEST(DuktapeBytecode, CompilingLeavesTheThreadsRecursionLimitAlone) {
  Limits limits;
  limits.recursion_limit = 20;
  auto heap = Heap::create(limits);
  ASSERT_TRUE(heap.has_value());
  ASSERT_TRUE(folvex_platform::duktape::bytecode_of("1").has_value());
  Ctx ctx = heap->ctx();
  Eval e{"function f(n) { return n ? f(n - 1) : 0; } f(40);", {}};
  const auto failure = ctx.protect(eval_to_text, &e);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, folvex_platform::duktape::Failure::Kind::Recursion);
}

void stash_round_trip(Ctx &ctx, void *data) {
  auto &out = *static_cast<std::string *>(data);
  ctx.eval("({n: 1})");
  ctx.stash_put("kept");
  ctx.stash_get("kept");
  ctx.stash_get("kept");
  ctx.push_global();
  ctx.dup(-3);
  ctx.put_prop(-2, "a");
  ctx.dup(-2);
  ctx.put_prop(-2, "b");
  ctx.pop(3);
  ctx.eval("a === b && a.n");
  out = ctx.to_text(-1);
  ctx.pop();
  // A value stashed again under the key replaces the first, an object or not.
  ctx.push_number(7);
  ctx.stash_put("kept");
  ctx.stash_get("kept");
  out += " " + ctx.to_text(-1);
  ctx.pop();
  ctx.eval("[2]");
  ctx.stash_put("kept");
  ctx.stash_get("kept");
  out += " " + ctx.to_text(-1);
  ctx.pop();
  ctx.stash_get("never put");
  out += " " + ctx.to_text(-1);
  ctx.pop();
}

TEST(DuktapeStash, AValueComesBackAsTheSameOneUntilReplaced) {
  auto heap = Heap::create(Limits{});
  ASSERT_TRUE(heap.has_value());
  Ctx ctx = heap->ctx();
  std::string out;
  EXPECT_FALSE(ctx.protect(stash_round_trip, &out));
  EXPECT_EQ(out, "1 7 2 undefined");
}

}  // namespace
