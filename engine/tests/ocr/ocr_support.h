#pragma once
// Helpers for the text recognition tests: the scan fixtures, words with their boxes as
// pdftotext -bbox reads them, and matching recognised words against a source's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"

namespace folvex_engine_ocr_tests {

namespace fs = std::filesystem;

// The fixtures of scan_fixtures.py, written once per test program.
inline const fs::path &scans() {
  static folvex_testing::TempDir dir;
  static const bool made = [] {
    const auto r = folvex_testing::run_tool({"/usr/bin/python3", FOLVEX_OCR_FIXTURES, dir.path().string()}, true);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.exit_code == 0;
  }();
  (void)made;
  return dir.path();
}

// The scans of turned_scans.py: one short page standing every way a scan can stand, each case
// NAME.pdf beside NAME.txt (its drawn words with their ink boxes), written once per program.
inline const fs::path &turned_scans() {
  static folvex_testing::TempDir dir;
  static const bool made = [] {
    const auto script = fs::path(FOLVEX_OCR_FIXTURES).parent_path() / "turned_scans.py";
    const auto r =
        folvex_testing::run_tool({"/usr/bin/python3", script.string(), dir.path().string()}, true);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.exit_code == 0;
  }();
  (void)made;
  return dir.path();
}

// The names of turned_scans()' cases.
inline const std::vector<std::string> &turned_cases() {
  static const std::vector<std::string> names{"rotate0",    "rotate90",   "rotate180",
                                              "rotate270",  "turned90",   "sideways90",
                                              "upside180",  "cropped",    "cropped90"};
  return names;
}

inline folvex_cos::bytes::SharedBuffer file_buffer(const fs::path &path) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
}

struct BoxWord {
  std::string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pdftotext's, from the displayed page's top left
  double cx() const { return (x0 + x1) / 2; }
  double cy() const { return (y0 + y1) / 2; }
};

// With `cropbox` the boxes are from the crop box's top left, as a reader shows the page.
inline std::vector<BoxWord> bbox_words(const fs::path &pdf, bool cropbox = false) {
  std::vector<std::string> argv{"pdftotext", "-bbox", pdf.string(), "-"};
  if (cropbox) argv.insert(argv.begin() + 1, "-cropbox");
  const auto r = folvex_testing::run_tool(argv);
  EXPECT_EQ(r.exit_code, 0) << pdf;
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<BoxWord> out;
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), word), end; it != end; ++it)
    out.push_back({(*it)[5].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str()),
                   std::stod((*it)[3].str()), std::stod((*it)[4].str())});
  return out;
}

// Each source word paired with the nearest unpaired found word of the same text.
inline std::vector<std::pair<BoxWord, BoxWord>> paired(const std::vector<BoxWord> &source,
                                                       const std::vector<BoxWord> &found) {
  std::vector<bool> used(found.size());
  std::vector<std::pair<BoxWord, BoxWord>> out;
  for (const auto &s : source) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < found.size(); ++i)
      if (!used[i] && found[i].text == s.text &&
          (!best || std::hypot(found[i].cx() - s.cx(), found[i].cy() - s.cy()) <
                        std::hypot(found[*best].cx() - s.cx(), found[*best].cy() - s.cy())))
        best = i;
    if (best) {
      used[*best] = true;
      out.emplace_back(s, found[*best]);
    }
  }
  return out;
}

// The words a fixture drew with their ink boxes (its NAME.txt: "word x0 y0 x1 y1" lines).
inline std::vector<BoxWord> drawn_words(const fs::path &boxes) {
  const auto bytes = folvex_testing::read_file(boxes);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<BoxWord> out;
  for (BoxWord w; in >> w.text >> w.x0 >> w.y0 >> w.x1 >> w.y1;) out.push_back(w);
  return out;
}

// Every recognised word given a box of no length, as the engine once gave the characters of a
// page read sideways: no word can be placed (for ocr::set_recognized_hook_for_testing).
inline void collapse_every_word(std::vector<folvex_ocr::Line> &lines) {
  for (auto &line : lines)
    for (auto &w : line.words) {
      w.right = w.left;
      w.on_line.right = w.on_line.left;
    }
}

inline std::size_t found_count(const std::vector<BoxWord> &source,
                               const std::vector<std::string> &found) {
  std::vector<BoxWord> as_words;
  for (const auto &t : found) as_words.push_back({t});
  return paired(source, as_words).size();
}

inline std::vector<std::string> texts_of(const std::vector<BoxWord> &words) {
  std::vector<std::string> out;
  for (const auto &w : words) out.push_back(w.text);
  return out;
}

// The document after recognition, saved to `out`.
inline void save_to(folvex_engine::Session &session, folvex_engine::DocId id, const fs::path &out) {
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved) << saved.error().message();
  folvex_testing::write_file(out, **saved);
}

}  // namespace folvex_engine_ocr_tests
