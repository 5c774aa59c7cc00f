// The object selection after a group move on a page of 10,000 objects (the most a page may
// offer): the 1,000 moved ones found again among the page's objects as the first frame after the
// move does (the move read the moved page back to check itself, and the document keeps that
// reading for this look); the same with the page read afresh through the inventory, as after a
// change that kept nothing; the inventory alone; and the matching alone.
// bench/object-prepare-vs-mutool.sh draws the same page with mutool in the same run. Target:
// under a tenth of mutool's render of the page.
//
//   FOLVEX_OBJECTS_PAGE=FILE folvex_bench_object_prepare   (the generated page is written there)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "folvex/edit/objects.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/object_ui/object_selection.h"

namespace {

namespace ou = folvex_ui::object_ui;
namespace ob = folvex_edit::objects;

constexpr std::size_t page_objects = ob::max_selectable;
constexpr std::size_t moved_objects = ob::max_moved;

// 10,000 pictures 4 points square on a 100 × 100 grid, 6 × 7.5 points apart.
std::string objects_page() {
  std::string content;
  for (std::size_t i = 0; i < page_objects; ++i)
    content += fmt::format("q 4 0 0 4 {} {:.1f} cm /Im1 Do Q\n", 6 + (i % 100) * 6,
                           16 + static_cast<double>(i / 100) * 7.5);
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
          "/Resources << /XObject << /Im1 5 0 R >> >> >>"},
      {4, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)},
      {5, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
          "/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream"},
  });
}

struct Moved {
  folvex_engine::Session session;
  folvex_engine::DocId id;
  std::vector<ob::EditableObject> expected;  // the 1,000 moved objects where the move put them
  std::string error;
};

// The page opened, its first 1,000 objects moved by (12, −8) through the session.
Moved& moved_page() {
  static Moved m = [] {
    Moved out;
    const std::string text = objects_page();
    if (const char* path = std::getenv("FOLVEX_OBJECTS_PAGE")) std::ofstream(path, std::ios::binary) << text;
    const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
    const auto id = out.session.open("objects.pdf", std::nullopt, bytes, std::nullopt);
    if (!id) {
      out.error = id.error().message();
      return out;
    }
    out.id = *id;
    out.session.settle(*id);
    const auto listed = out.session.find(*id)->editable_objects(0);
    if (!listed || listed->size() != page_objects) {
      out.error = listed ? fmt::format("{} objects listed", listed->size()) : listed.error();
      return out;
    }
    std::vector<ob::ObjectTarget> targets;
    for (std::size_t i = 0; i < moved_objects; ++i) {
      ob::EditableObject o = (*listed)[i];
      o.rect = {o.rect[0] + 12, o.rect[1] - 8, o.rect[2] + 12, o.rect[3] - 8};
      out.expected.push_back(o);
      targets.push_back(o.target);
    }
    if (auto done = out.session.apply(*id, folvex_engine::edits::MoveObjects{targets, 0, 12, -8});
        !done)
      out.error = done.error().message();
    return out;
  }();
  return m;
}

// The moved page, or none when it could not be made (the benchmark then says why).
const Moved* moved_or_skipped(benchmark::State& state) {
  const Moved& m = moved_page();
  if (m.error.empty()) return &m;
  state.SkipWithError(m.error.c_str());
  return nullptr;
}

// The page's objects read afresh from the moved document, past what the move kept.
ou::Listing read_afresh(const folvex_engine::Document& doc, std::size_t page) {
  auto listed = ob::editable_objects(doc.editor->doc, page);
  if (!listed) return std::unexpected(listed.error().message());
  return std::move(*listed);
}

// The state the frame of the move left: the counter before the edit, the expected boxes.
ou::ObjectSelection after_the_move(const Moved& m, const folvex_engine::Document& doc) {
  ou::ObjectSelection s;
  s.revision = doc.changes - 1;
  s.page = 0;
  s.expected = m.expected;
  return s;
}

void BM_PrepareAfterMovingAThousandOfTenThousand(benchmark::State& state) {
  const Moved* ready = moved_or_skipped(state);
  if (!ready) return;
  const Moved& m = *ready;
  const folvex_engine::Document& doc = *m.session.find(m.id);
  if (!doc.kept_objects) return state.SkipWithError("the move kept no reading of the page");
  std::size_t kept = 0;
  for (auto _ : state) {
    ou::ObjectSelection s = after_the_move(m, doc);
    s.prepare(doc);
    kept = s.objects.size();
    benchmark::DoNotOptimize(s.objects.data());
  }
  if (kept != moved_objects) state.SkipWithError(fmt::format("{} found again", kept).c_str());
}
BENCHMARK(BM_PrepareAfterMovingAThousandOfTenThousand)->Unit(benchmark::kMillisecond);

void BM_PrepareReadingThePageAfresh(benchmark::State& state) {
  const Moved* ready = moved_or_skipped(state);
  if (!ready) return;
  const Moved& m = *ready;
  const folvex_engine::Document& doc = *m.session.find(m.id);
  std::size_t kept = 0;
  for (auto _ : state) {
    ou::ObjectSelection s = after_the_move(m, doc);
    s.prepare(doc.changes, [&doc](std::size_t p) { return read_afresh(doc, p); });
    kept = s.objects.size();
    benchmark::DoNotOptimize(s.objects.data());
  }
  if (kept != moved_objects) state.SkipWithError(fmt::format("{} found again", kept).c_str());
}
BENCHMARK(BM_PrepareReadingThePageAfresh)->Unit(benchmark::kMillisecond);

void BM_FindAgainAThousandAmongTenThousand(benchmark::State& state) {
  const Moved* ready = moved_or_skipped(state);
  if (!ready) return;
  const Moved& m = *ready;
  const auto listed = m.session.find(m.id)->editable_objects(0);
  for (auto _ : state) {
    const auto found = ou::find_again(m.expected, *listed);
    if (!found) state.SkipWithError("not found again");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindAgainAThousandAmongTenThousand)->Unit(benchmark::kMillisecond);

void BM_InventoryOfTenThousand(benchmark::State& state) {
  const Moved* ready = moved_or_skipped(state);
  if (!ready) return;
  const Moved& m = *ready;
  const folvex_engine::Document& doc = *m.session.find(m.id);
  for (auto _ : state) {
    ou::ObjectSelection s;
    const auto listed = s.inventory(0, [&doc](std::size_t p) { return read_afresh(doc, p); });
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_InventoryOfTenThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
