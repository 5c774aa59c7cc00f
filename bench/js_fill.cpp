// A fill of a 200-field form whose fields all have JavaScript calculate scripts, through the
// session: the edit, the 200 script runs (each a fresh heap on its own thread) and the refresh.
// bench/js-fill-vs-node.sh puts node running the same 200 scripts in fresh vm contexts beside it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"

namespace {

constexpr int calculated = 200;

// Field "a" (object 4) and the totals t0 … t199, each twice "a" plus its own number.
std::string form_text() {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string refs, order;
  for (int i = 0; i <= calculated; ++i) {
    const int num = 4 + i;
    refs += fmt::format("{} 0 R ", num);
    const int y = 760 - (i % 50) * 14;
    const int x = 20 + (i / 50) * 140;
    std::string entry;
    if (i == 0) {
      entry = fmt::format("<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /V (1) "
                          "/Rect [{} {} {} {}] /P 3 0 R >>",
                          x, y, x + 120, y + 12);
    } else {
      order += fmt::format("{} 0 R ", num);
      entry = fmt::format("<< /Type /Annot /Subtype /Widget /FT /Tx /T (t{}) "
                          "/Rect [{} {} {} {}] /P 3 0 R /AA << /C << /S /JavaScript /JS "
                          "(event.value = Number\\(this.getField\\('a'\\).value\\) * 2 + {};) "
                          ">> >> >>",
                          i - 1, x, y, x + 120, y + 12, i - 1);
    }
    objects.emplace_back(num, std::move(entry));
  }
  objects.emplace_back(1, fmt::format("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [{}] "
                                      "/CO [{}] >> >>",
                                      refs, order));
  objects.emplace_back(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.emplace_back(3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                      "/Annots [{}] >>",
                                      refs));
  return folvex_testing::pdf_with_objects(objects);
}

void FillTwoHundredCalculated(benchmark::State &state) {
  const std::string text = form_text();
  folvex_engine::Session session;
  auto id = session.open("form.pdf", std::nullopt,
                         std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end()),
                         std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  session.settle(*id);
  int n = 0;
  for (auto _ : state) {
    ++n;
    auto filled = session.apply(
        *id, folvex_engine::edits::FillField{"a", {folvex_forms::FieldValue::Text{
                                                       fmt::format("{}", n)}}});
    if (!filled) {
      state.SkipWithError(filled.error().message().c_str());
      return;
    }
    const auto said = session.take_js_output(*id);
    if (!said.errors.empty()) {
      state.SkipWithError(said.errors.front().c_str());
      return;
    }
  }
  // The last total is twice the last value plus 199.
  for (const auto &f : *session.find(*id)->fields)
    if (f.full_name == fmt::format("t{}", calculated - 1) &&
        f.values != std::vector<std::string>{fmt::format("{}", 2 * n + calculated - 1)})
      state.SkipWithError("the last total is wrong");
}
BENCHMARK(FillTwoHundredCalculated)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
