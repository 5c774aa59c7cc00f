// The built-in faces are opened on first use; threads racing to be first must all see the same
// faces, and later calls share them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "folvex/fonts/arabic.h"
#include "folvex/fonts/script.h"

namespace {

struct Result {
  bool has = false;
  std::size_t clusters = 0;
  std::size_t glyph_contours = 0;
  std::size_t signature_contours = 0;
  double signature_advance = 0;
  bool operator==(const Result&) const = default;
};

Result use_everything() {
  Result r;
  r.has = folvex_fonts::arabic::arabic_has(U'\u0645');
  const auto shaped = folvex_fonts::arabic::shape_arabic("مرحبا بالعالم", true);
  if (shaped) {
    r.clusters = shaped->size();
    if (const auto g = folvex_fonts::arabic::arabic_glyph(shaped->front().glyphs.front().glyph)) {
      r.glyph_contours = g->contours.size();
    }
  }
  const auto sig = folvex_fonts::script::script_outline("Anna \u0416");
  r.signature_contours = sig.contours.size();
  r.signature_advance = sig.advance;
  return r;
}

TEST(FirstUse, ThreadsRacingForTheFacesAgree) {
  constexpr int threads = 8;
  std::vector<Result> results(threads);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&results, i] {
      for (int round = 0; round < 5; ++round) results[i] = use_everything();
    });
  }
  for (auto& t : pool) t.join();
  const Result alone = use_everything();
  for (const Result& r : results) EXPECT_EQ(r, alone);
  // In a build with faces, the calls did real work; without, all threads agree on nothing.
  EXPECT_EQ(alone.has, alone.clusters > 0);
}

}  // namespace
