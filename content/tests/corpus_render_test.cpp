// Real page content parsed and written back must draw exactly as before.
//
// For each corpus file qpdf can open (encrypted files are left out), qpdf first rewrites it into a
// plain base file (no object streams, content stored unfiltered), so that qpdf and mutool agree on
// its pages and objects. Each page's content streams are fetched with qpdf, joined, parsed and
// written back; an incremental update appended by hand replaces the page dictionaries (written by
// our serialiser) with ones pointing at new content streams. mutool then draws the base and the
// updated file and the pages must be identical pixel for pixel. Two ways of writing back are
// checked: the whole operator list, and each operator spliced into the streams it came from.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/content/pieces.h"
#include "folvex/cos/parser.h"
#include "folvex/cos/serialize.h"
#include "folvex/testing/testing.h"

namespace corpus_render_test {

namespace fs = std::filesystem;
using folvex_content::Buffer;
using folvex_content::Object;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

// Outside tools loop forever on some hostile files (mutool on a Type 3 font that draws itself);
// every run is cut off after this long. Every other corpus file draws in well under a second,
// and a test waiting out a longer limit holds one of CI's two processors for nothing.
constexpr const char* tool_time_limit = "10";
constexpr int timed_out = 124;  // exit code of timeout(1)

folvex_testing::ToolResult run_tool(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"timeout", tool_time_limit});
  return folvex_testing::run_tool(argv);
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::optional<Object> parse_object(std::string_view text) {
  folvex_cos::parser::Lexer lexer(bytes_of(text));
  auto o = lexer.object();
  if (!o) return std::nullopt;
  return *o;
}

std::string ref_arg(ObjRef r) { return fmt::format("{},{}", r.num, r.gen); }

struct PageContents {
  ObjRef page;
  std::vector<ObjRef> streams;
};

// The pages in order with their content stream objects, as qpdf lists them.
std::vector<PageContents> list_pages(const fs::path& pdf) {
  std::vector<PageContents> pages;
  auto shown = run_tool({"qpdf", "--show-pages", pdf.string()});
  std::size_t at = 0;
  const std::string& out = shown.output;
  while (at < out.size()) {
    std::size_t eol = out.find('\n', at);
    if (eol == std::string::npos) eol = out.size();
    std::string_view line(out.data() + at, eol - at);
    at = eol + 1;
    if (line.starts_with("page ")) {
      auto colon = line.find(": ");
      auto ref =
          colon == std::string_view::npos ? std::nullopt : parse_object(line.substr(colon + 2));
      pages.push_back({ref && ref->as_ref() ? *ref->as_ref() : ObjRef{}, {}});
    } else if (line.starts_with("    ") && !pages.empty()) {
      auto ref = parse_object(line);
      if (ref && ref->as_ref()) pages.back().streams.push_back(*ref->as_ref());
    }
  }
  return pages;
}

std::size_t last_startxref(const Buffer& file) {
  const std::string_view key = "startxref";
  auto it = std::find_end(file.begin(), file.end(), key.begin(), key.end());
  std::size_t pos = static_cast<std::size_t>(it - file.begin()) + key.size();
  while (pos < file.size() && std::isspace(file[pos])) ++pos;
  std::size_t value = 0;
  while (pos < file.size() && std::isdigit(file[pos])) value = value * 10 + (file[pos++] - '0');
  return value;
}

struct NewObject {
  ObjRef ref;
  Object object;
};

// Appends an incremental update holding the objects: each written with write_indirect, then a
// cross-reference section and a trailer that points back at the base file's.
Buffer with_update(const Buffer& base, Dict trailer, std::vector<NewObject> objects) {
  Buffer out = base;
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  std::sort(objects.begin(), objects.end(),
            [](const NewObject& a, const NewObject& b) { return a.ref.num < b.ref.num; });
  std::vector<std::size_t> offsets;
  for (const NewObject& o : objects) {
    offsets.push_back(out.size());
    folvex_cos::writer::write_indirect(o.ref.num, o.ref.gen, o.object, out);
  }
  std::size_t xref = out.size();
  std::string table = "xref\n";
  for (std::size_t i = 0; i < objects.size();) {
    std::size_t j = i;
    while (j + 1 < objects.size() && objects[j + 1].ref.num == objects[j].ref.num + 1) ++j;
    table += fmt::format("{} {}\n", objects[i].ref.num, j - i + 1);
    for (std::size_t k = i; k <= j; ++k) {
      table += fmt::format("{:010} {:05} n\r\n", offsets[k], objects[k].ref.gen);
    }
    i = j + 1;
  }
  table += "trailer\n";
  out.insert(out.end(), table.begin(), table.end());
  std::int64_t size = trailer.int_value("Size").value_or(0);
  for (const NewObject& o : objects) size = std::max<std::int64_t>(size, o.ref.num + 1);
  trailer.set("Size", Object(size));
  trailer.set("Prev", Object(static_cast<std::int64_t>(last_startxref(base))));
  folvex_cos::writer::serialize(Object(trailer), out);
  std::string tail = fmt::format("\nstartxref\n{}\n%%EOF\n", xref);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Every page drawn by mutool at 36 dpi, as PNM bytes by page number (pages it could not draw are
// absent); none when mutool did not finish.
std::optional<std::map<std::size_t, Buffer>> draw_pages(const fs::path& pdf, std::size_t page_count,
                                                        const fs::path& dir,
                                                        const std::string& stem) {
  auto pattern = dir / (stem + "-%d.pnm");
  auto drawn = run_tool(
      {"mutool", "draw", "-q", "-r", "36", "-F", "pnm", "-o", pattern.string(), pdf.string()});
  if (drawn.exit_code == timed_out) return std::nullopt;
  std::map<std::size_t, Buffer> pages;
  for (std::size_t n = 1; n <= page_count; ++n) {
    auto path = dir / fmt::format("{}-{}.pnm", stem, n);
    if (fs::exists(path)) pages[n] = folvex_testing::read_file(path);
  }
  return pages;
}

// Turns one page's content streams into new ones.
using Rewrite = std::function<std::vector<Buffer>(const std::vector<Buffer>& streams)>;

std::vector<Buffer> rewrite_whole(const std::vector<Buffer>& streams) {
  auto pieces = folvex_content::Pieces::join(streams);
  auto parsed = folvex_content::parse(pieces.bytes);
  return {folvex_content::serialize_ops(parsed.ops)};
}

std::vector<Buffer> rewrite_spliced(const std::vector<Buffer>& streams) {
  auto pieces = folvex_content::Pieces::join(streams);
  auto parsed = folvex_content::parse(pieces.bytes);
  std::vector<folvex_content::Edit> edits;
  for (const auto& op : parsed.ops) {
    Buffer written;
    folvex_content::write_op(op, written);
    edits.push_back({op.range, std::move(written)});
  }
  return pieces.splice(edits);
}

// A qpdf-normalised copy of a corpus file with what qpdf says about it.
struct Base {
  fs::path path;
  Buffer bytes;
  Dict trailer;
  std::vector<PageContents> pages;
  std::map<ObjRef, Buffer> streams;   // decoded content of every stream qpdf could decode
  std::map<ObjRef, Dict> page_dicts;  // every page dictionary qpdf could show
  int check_exit = 0;
  std::optional<std::map<std::size_t, Buffer>> drawn;  // mutool's drawing of every page
};

bool qpdf_rewrite(const fs::path& from, const fs::path& to) {
  auto written = run_tool(
      {"qpdf", "--object-streams=disable", "--stream-data=uncompress", from.string(), to.string()});
  return (written.exit_code == 0 || written.exit_code == 3) && fs::exists(to);
}

std::optional<Base> make_base(const fs::path& original, const fs::path& dir) {
  Base base;
  base.path = dir / "base.pdf";
  if (!qpdf_rewrite(original, base.path)) {
    // Some files only mutool can repair; its repaired copy is then given to qpdf.
    auto repaired = dir / "repaired.pdf";
    if (run_tool({"mutool", "clean", "-d", original.string(), repaired.string()}).exit_code != 0 ||
        !qpdf_rewrite(repaired, base.path)) {
      return std::nullopt;
    }
  }
  base.bytes = folvex_testing::read_file(base.path);
  auto trailer =
      parse_object(run_tool({"qpdf", "--show-object=trailer", base.path.string()}).output);
  if (!trailer || !trailer->as_dict()) return std::nullopt;
  base.trailer = *trailer->as_dict();
  base.pages = list_pages(base.path);
  for (const PageContents& page : base.pages) {
    for (ObjRef s : page.streams) {
      if (base.streams.contains(s)) continue;
      auto data = run_tool(
          {"qpdf", "--show-object=" + ref_arg(s), "--filtered-stream-data", base.path.string()});
      if (data.exit_code == 0) base.streams[s] = Buffer(data.output.begin(), data.output.end());
    }
  }
  for (const PageContents& page : base.pages) {
    if (page.streams.empty()) continue;
    auto shown = parse_object(
        run_tool({"qpdf", "--show-object=" + ref_arg(page.page), base.path.string()}).output);
    if (shown && shown->as_dict()) base.page_dicts[page.page] = *shown->as_dict();
  }
  base.check_exit = run_tool({"qpdf", "--check", base.path.string()}).exit_code;
  base.drawn = draw_pages(base.path, base.pages.size(), dir, "base");
  return base;
}

struct Outcome {
  bool drawn = true;  // false when mutool cannot draw the base file
  std::size_t compared = 0;
  std::vector<std::string> differing;  // "page N" of pages that drew differently
  std::vector<std::string> problems;   // anything else that went wrong
};

// Rewrites every page whose content qpdf could give and compares mutool's drawings.
Outcome round_trip(const Base& base, const fs::path& dir, const std::string& stem,
                   const Rewrite& rewrite) {
  Outcome outcome;
  std::vector<NewObject> objects;
  std::uint32_t next = static_cast<std::uint32_t>(
      std::max<std::int64_t>(base.trailer.int_value("Size").value_or(1), 1));
  std::vector<std::size_t> rewritten;  // page numbers
  for (std::size_t i = 0; i < base.pages.size(); ++i) {
    const PageContents& page = base.pages[i];
    if (page.streams.empty()) continue;
    std::vector<Buffer> streams;
    for (ObjRef s : page.streams) {
      auto it = base.streams.find(s);
      if (it == base.streams.end()) break;
      streams.push_back(it->second);
    }
    if (streams.size() != page.streams.size()) continue;  // content qpdf could not decode
    auto page_dict_it = base.page_dicts.find(page.page);
    if (page_dict_it == base.page_dicts.end()) {
      outcome.problems.push_back(fmt::format("page {}: page dictionary unreadable", i + 1));
      continue;
    }
    Dict page_dict = page_dict_it->second;
    Array contents;
    for (Buffer& data : rewrite(streams)) {
      ObjRef ref{next++, 0};
      objects.push_back({ref, Object(Stream::from_raw(Dict{}, std::move(data)))});
      contents.push_back(Object(ref));
    }
    page_dict.set("Contents", Object(std::move(contents)));
    objects.push_back({page.page, Object(std::move(page_dict))});
    rewritten.push_back(i + 1);
  }
  if (rewritten.empty()) return outcome;
  const auto& before = base.drawn;
  if (!before) {
    outcome.drawn = false;
    return outcome;
  }

  auto updated = dir / (stem + ".pdf");
  folvex_testing::write_file(updated, with_update(base.bytes, base.trailer, objects));
  int check = run_tool({"qpdf", "--check", updated.string()}).exit_code;
  if (base.check_exit == 0 ? check != 0 : check == 2) {
    outcome.problems.push_back(
        fmt::format("qpdf --check exits {} (base file: {})", check, base.check_exit));
  }

  auto after = draw_pages(updated, base.pages.size(), dir, stem);
  if (!after) {
    outcome.problems.push_back("mutool did not finish drawing after writing back");
    return outcome;
  }
  for (std::size_t n : rewritten) {
    auto b = before->find(n);
    if (b == before->end()) continue;  // mutool cannot draw the page at all
    auto a = after->find(n);
    if (a == after->end()) {
      outcome.problems.push_back(fmt::format("page {}: not drawn after writing back", n));
    } else if (a->second != b->second) {
      outcome.differing.push_back(fmt::format("page {}", n));
    }
    ++outcome.compared;
  }
  return outcome;
}

std::string test_name(const fs::path& path) {
  std::string name = fs::relative(path, folvex_testing::corpus_dir()).string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::vector<fs::path> corpus_files() {
  try {
    return folvex_testing::corpus_pdfs();
  } catch (...) {
    return {};  // CorpusIsThere reports it
  }
}

class CorpusContent : public testing::TestWithParam<fs::path> {};

TEST_P(CorpusContent, WrittenBackContentDrawsIdentically) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const fs::path& file = GetParam();
  if (run_tool({"qpdf", "--is-encrypted", file.string()}).exit_code == 0) {
    GTEST_SKIP() << "encrypted";
  }
  folvex_testing::TempDir dir;
  auto base = make_base(file, dir.path());
  if (!base) GTEST_SKIP() << "qpdf cannot open it";

  for (const auto& [stem, rewrite] : std::vector<std::pair<std::string, Rewrite>>{
           {"whole", rewrite_whole}, {"spliced", rewrite_spliced}}) {
    SCOPED_TRACE(stem);
    Outcome outcome = round_trip(*base, dir.path(), stem, rewrite);
    if (!outcome.drawn) GTEST_SKIP() << "mutool cannot draw it";
    EXPECT_TRUE(outcome.differing.empty()) << fmt::format("{}", fmt::join(outcome.differing, ", "));
    EXPECT_TRUE(outcome.problems.empty()) << fmt::format("{}", fmt::join(outcome.problems, "; "));
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusContent, testing::ValuesIn(corpus_files()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                           return test_name(info.param);
                         });

TEST(CorpusContentHarness, CorpusIsThere) {
  (void)folvex_testing::corpus_dir();  // a checkout without the corpus skips here
  EXPECT_GT(corpus_files().size(), 100u);
}

// The comparison must notice a change: dropping the last painting operator shows on the page.
TEST(CorpusContentHarness, ComparisonSeesAChangedPage) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  folvex_testing::TempDir dir;
  auto base = make_base(
      folvex_testing::corpus_dir() / "safedocs/Inline-Image-Abbreviations/InlineAbbreviations.pdf",
      dir.path());
  ASSERT_TRUE(base.has_value());
  Outcome outcome =
      round_trip(*base, dir.path(), "changed", [](const std::vector<Buffer>& streams) {
        auto pieces = folvex_content::Pieces::join(streams);
        auto parsed = folvex_content::parse(pieces.bytes);
        auto last_image = std::find_if(parsed.ops.rbegin(), parsed.ops.rend(),
                                       [](const auto& op) { return op.operator_ == "BI"; });
        if (last_image != parsed.ops.rend()) parsed.ops.erase(std::next(last_image).base());
        return std::vector<Buffer>{folvex_content::serialize_ops(parsed.ops)};
      });
  EXPECT_EQ(outcome.compared, 1u);
  EXPECT_EQ(outcome.differing.size(), 1u);
  EXPECT_TRUE(outcome.problems.empty()) << fmt::format("{}", fmt::join(outcome.problems, "; "));
}

// Files that stress inline images and tokens run together: everything on them is understood.
TEST(CorpusContentHarness, StressFilesParseWithoutSkipping) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  struct Case {
    const char* file;
    std::size_t min_images;
  };
  const std::vector<Case> cases = {
      {"safedocs/Inline-Image-Abbreviations/InlineAbbreviations.pdf", 4},
      {"safedocs/CompactedSyntax/CompactedPDFSyntaxTest.pdf", 0},
      {"safedocs/CompactedSyntax/CompactedPDFSyntaxMatrix.pdf", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    folvex_testing::TempDir dir;
    auto base = make_base(folvex_testing::corpus_dir() / c.file, dir.path());
    ASSERT_TRUE(base.has_value());
    std::size_t ops = 0, images = 0;
    for (const auto& [ref, data] : base->streams) {
      auto parsed = folvex_content::parse(data);
      EXPECT_EQ(parsed.skipped, 0u) << ref.num;
      ops += parsed.ops.size();
      for (const auto& op : parsed.ops) {
        if (!op.inline_) continue;
        ++images;
        EXPECT_FALSE(op.inline_->data.empty());
        EXPECT_FALSE(op.inline_->dict.empty());
      }
    }
    EXPECT_GT(ops, 20u);
    EXPECT_GE(images, c.min_images);
  }
}

}  // namespace corpus_render_test
