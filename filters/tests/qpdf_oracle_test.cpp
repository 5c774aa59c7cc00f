// Our decoding checked against qpdf's: streams made here and every filtered stream of the corpus.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "encoders.h"
#include "folvex/filters/filters.h"
#include "folvex/testing/testing.h"

namespace folvex_filters {
namespace {

namespace fs = std::filesystem;
using folvex_testing::read_file;
using folvex_testing::require_tool;
using folvex_testing::run_tool;
using folvex_testing::TempDir;
using testing::bytes;
using testing::content_like;
using testing::noise;

// Compares `run` with qpdf on two sets of streams. `made_streams` pairs the text of a PDF
// dictionary with an equivalent `Chain`; the first test writes these streams into one file and has
// qpdf decode each object. For the corpus, `list_streams` runs a Python script that lists each
// stream with its raw bytes, qpdf's output and a textual chain, which `parse_chain` turns back
// into filters and parameters. The second test then sorts the streams by what qpdf and our decoder
// can do with them before it compares bytes.
Chain parse_chain(const std::string& text) {
  Chain chain;
  std::stringstream steps(text);
  std::string step;
  while (std::getline(steps, step, ';')) {
    std::stringstream fields(step);
    std::string name, value;
    std::getline(fields, name, ',');
    // The five numbers fill the members of `Params` by position, so the listing script has to
    // write them in that order.
    std::int64_t v[5] = {};
    for (auto& x : v) {
      std::getline(fields, value, ',');
      x = std::stoll(value);
    }
    chain.emplace_back(Filter::from_name(name), Params{v[0], v[1], v[2], v[3], v[4]});
  }
  return chain;
}

std::string describe(const Chain& chain) {
  std::string s;
  for (const auto& [f, p] : chain) {
    s += fmt::format("{}(P{} C{} B{} W{} E{}) ", f.display_name(), p.predictor, p.colors,
                     p.bits_per_component, p.columns, p.early_change);
  }
  return s;
}

// `dict` and `chain` must describe the same filters and parameters: qpdf is driven by the first,
// our decoder by the second. `raw` is `original` encoded accordingly.
struct Made {
  std::string name;
  std::string dict;  // /Filter and /DecodeParms as written in the file
  Chain chain;
  Buffer original;
  Buffer raw;
};

Params pred(std::int64_t predictor, std::int64_t colors, std::int64_t bpc, std::int64_t columns) {
  Params p;
  p.predictor = predictor;
  p.colors = colors;
  p.bits_per_component = bpc;
  p.columns = columns;
  return p;
}

// EarlyChange is not written, so this fits parameters that keep its default.
std::string parms_text(const Params& p) {
  return fmt::format("<< /Predictor {} /Colors {} /BitsPerComponent {} /Columns {} >>", p.predictor,
                     p.colors, p.bits_per_component, p.columns);
}

std::vector<Made> made_streams() {
  const Filter fl{Filter::Kind::Flate, {}}, lzw{Filter::Kind::Lzw, {}},
      ahx{Filter::Kind::AsciiHex, {}}, a85{Filter::Kind::Ascii85, {}},
      rl{Filter::Kind::RunLength, {}};
  std::vector<Made> out;
  const Buffer text = content_like(200000);
  // Noise with 2,000 zero bytes inside gives ASCII85 groups that can be shortened to z, and
  // RunLength a stretch longer than the 128 bytes one run can hold.
  Buffer sparse = noise(6000);
  std::fill(sparse.begin() + 1000, sparse.begin() + 3000, 0);

  Params ec0;
  ec0.early_change = 0;
  out.push_back({"LZW, EarlyChange 1 by default",
                 "/Filter /LZWDecode",
                 {{lzw, {}}},
                 text,
                 testing::lzw_encode(text, 1)});
  out.push_back({"LZW, EarlyChange 0",
                 "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>",
                 {{lzw, ec0}},
                 text,
                 testing::lzw_encode(text, 0)});
  // The two `noise(40000)` calls have to return the same bytes, since one is the expected result
  // of decoding the other. Noise hardly repeats, so the table of at most 4,096 codes fills up
  // several times.
  out.push_back({"LZW noise, EarlyChange 0",
                 "/Filter /LZW /DecodeParms << /EarlyChange 0 >>",
                 {{lzw, ec0}},
                 noise(40000),
                 testing::lzw_encode(noise(40000), 0)});
  // The last argument leaves out the end-of-data code; strict decoding has to accept the end of
  // the bytes instead.
  out.push_back({"LZW without end-of-data code",
                 "/Filter /LZWDecode",
                 {{lzw, {}}},
                 text,
                 testing::lzw_encode(text, 1, true, false)});
  out.push_back(
      {"ASCII85", "/Filter /ASCII85Decode", {{a85, {}}}, sparse, testing::ascii85_encode(sparse)});
  out.push_back({"ASCIIHex", "/Filter /AHx", {{ahx, {}}}, sparse, testing::hex_encode(sparse)});
  out.push_back({"RunLength",
                 "/Filter /RunLengthDecode",
                 {{rl, {}}},
                 sparse,
                 testing::run_length_encode(sparse)});
  out.push_back(
      {"Flate from our encoder", "/Filter /FlateDecode", {{fl, {}}}, text, flate::encode(text)});
  out.push_back({"hex of Flate",
                 "/Filter [/AHx /Fl]",
                 {{ahx, {}}, {fl, {}}},
                 text,
                 testing::hex_encode(flate::encode(text))});
  // Encoding runs against the chain: LZW first, then ASCII85 around it. The null holds the place
  // of ASCII85 in /DecodeParms, so that EarlyChange reaches the LZW step.
  out.push_back({"ASCII85 of LZW with parameters for the second",
                 "/Filter [/A85 /LZW] /DecodeParms [null << /EarlyChange 0 >>]",
                 {{a85, {}}, {lzw, ec0}},
                 text,
                 testing::ascii85_encode(testing::lzw_encode(text, 0))});
  out.push_back({"RunLength of ASCII85",
                 "/Filter [/RL /A85]",
                 {{rl, {}}, {a85, {}}},
                 sparse,
                 testing::run_length_encode(testing::ascii85_encode(sparse))});

  struct Shape {
    unsigned colors, bpc, columns;
    std::vector<std::uint8_t> types;
    std::int64_t png_predictor;
  };
  // The row types can disagree with the last value, as in predictor 11 with Paeth rows (type 4),
  // because each row's type byte decides. 100 columns of 1 bit and 17 columns of 2 bits leave
  // padding bits.
  const Shape shapes[] = {
      {3, 8, 50, {0, 1, 2, 3, 4}, 15},
      {1, 16, 40, {4}, 14},
      {1, 1, 100, {1, 2}, 12},
      {4, 8, 9, {3, 4}, 13},
      {2, 4, 31, {4}, 11},
      {1, 2, 17, {2, 3}, 10},
      {1, 8, 5, {2}, 12},
  };
  for (const Shape& s : shapes) {
    const std::size_t row = (std::size_t{s.columns} * s.colors * s.bpc + 7) / 8;
    const std::size_t bpp = (s.colors * s.bpc + 7) / 8;
    Buffer image = noise(row * 40, row);
    // Bits after a row's last sample are padding, zero as image writers leave them (qpdf writes
    // them as zero; we leave them as they are).
    const unsigned used = s.columns * s.colors * s.bpc % 8;
    // Zero means the last byte is full. The mask would then be 0x00 and wipe real samples, so the
    // loop is skipped.
    if (used != 0) {
      for (std::size_t end = row; end <= image.size(); end += row) {
        // Shifting 0xFF00 right by `used` and keeping the low byte leaves that many high bits set:
        // with 4 bits used, 0x0FF0 gives 0xF0, and with 2 the mask is 0xC0.
        image[end - 1] &= static_cast<std::uint8_t>(0xFF00 >> used);
      }
    }
    const Params tiff = pred(2, s.colors, s.bpc, s.columns);
    out.push_back({fmt::format("Flate, TIFF predictor, {} colors of {} bits", s.colors, s.bpc),
                   "/Filter /FlateDecode /DecodeParms " + parms_text(tiff),
                   {{fl, tiff}},
                   image,
                   flate::encode(testing::tiff_encode(image, s.colors, s.bpc, s.columns))});
    const Params png = pred(s.png_predictor, s.colors, s.bpc, s.columns);
    const Buffer rows = testing::png_encode(image, row, bpp, s.types);
    out.push_back({fmt::format("Flate, PNG predictor {}, {} colors of {} bits", s.png_predictor,
                               s.colors, s.bpc),
                   "/Filter /FlateDecode /DecodeParms " + parms_text(png),
                   {{fl, png}},
                   image,
                   flate::encode(rows)});
    if (s.bpc == 8) {
      out.push_back({fmt::format("LZW, PNG predictor, {} colors", s.colors),
                     "/Filter /LZWDecode /DecodeParms " + parms_text(png),
                     {{lzw, png}},
                     image,
                     testing::lzw_encode(rows, 1)});
    }
  }
  return out;
}

TEST(QpdfOracle, StreamsMadeHereDecodeAsQpdfDecodesThem) {
  ASSERT_TRUE(require_tool("qpdf"));
  const std::vector<Made> streams = made_streams();
  std::vector<std::pair<std::string, Buffer>> objects;
  for (const Made& m : streams) objects.emplace_back(m.dict, m.raw);
  TempDir dir;
  const fs::path file = dir / "made.pdf";
  folvex_testing::write_file(file, testing::tiny_pdf(objects));
  ASSERT_EQ(run_tool({"qpdf", "--check", file.string()}).exit_code, 0);

  for (std::size_t i = 0; i < streams.size(); ++i) {
    const Made& m = streams[i];
    SCOPED_TRACE(m.name);
    // The streams must be numbered from object 3 on in the order of `objects`, or qpdf's output
    // would belong to another stream.
    const auto qpdf = run_tool(
        {"qpdf", fmt::format("--show-object={}", i + 3), "--filtered-stream-data", file.string()});
    EXPECT_EQ(qpdf.exit_code, 0) << "qpdf could not decode the stream";
    const auto ours = run(m.chain, m.raw, max_output, true);
    EXPECT_TRUE(ours) << ours.error().message();
    // A failed stream is skipped and the rest still run; past this point `ours` holds a value.
    if (qpdf.exit_code != 0 || !ours) continue;
    EXPECT_TRUE(testing::text(*ours) == qpdf.output) << "differs from qpdf";
    EXPECT_TRUE(*ours == m.original) << "differs from the data encoded";
  }
}

struct Listed {
  std::string where;
  fs::path raw;
  std::optional<fs::path> decoded;  // qpdf's output when it decoded the stream
  Chain chain;
};

// Each output line has five tab-separated columns: two that name the place, the path of the raw
// bytes, the path of qpdf's output or "-" when there is none, and the chain. Only paths are
// returned and the caller reads the files later, so they have to outlast this call.
std::vector<Listed> list_streams(const fs::path& out, const std::vector<fs::path>& pdfs) {
  std::vector<std::string> argv{"python3", fs::path(FOLVEX_FILTERS_TEST_DIR) / "qpdf_streams.py",
                                out.string()};
  for (const auto& p : pdfs) argv.push_back(p.string());
  const auto listing = run_tool(argv);
  // ASSERT needs a function returning void, so a failed script is recorded here and whatever it
  // listed is still parsed.
  EXPECT_EQ(listing.exit_code, 0);
  std::vector<Listed> streams;
  std::stringstream lines(listing.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cols;
    std::stringstream fields(line);
    std::string col;
    while (std::getline(fields, col, '\t')) cols.push_back(col);
    if (cols.size() != 5) {
      ADD_FAILURE() << "bad listing line: " << line;
      continue;
    }
    streams.push_back({cols[0] + " " + cols[1], cols[2],
                       cols[3] == "-" ? std::nullopt : std::optional<fs::path>(cols[3]),
                       parse_chain(cols[4])});
  }
  return streams;
}

// Parameters outside the ranges a predictor accepts.
bool refuses_parameters(const Chain& chain) {
  for (const auto& [filter, p] : chain) {
    // Predictor 1 means no prediction, and the other three values are then not looked at.
    if (p.predictor == 1) continue;
    if (p.predictor != 2 && (p.predictor < 10 || p.predictor > 15)) return true;
    const bool bpc_ok = p.bits_per_component == 1 || p.bits_per_component == 2 ||
                        p.bits_per_component == 4 || p.bits_per_component == 8 ||
                        p.bits_per_component == 16;
    // Only the refusals worded as "invalid" are mirrored; a Columns value that is too large is not
    // caught here.
    if (!bpc_ok || p.colors < 1 || p.colors > 255 || p.columns < 1) return true;
  }
  return false;
}

TEST(QpdfOracle, CorpusStreamsDecodeAsQpdfDecodesThem) {
  ASSERT_TRUE(require_tool("qpdf"));
  ASSERT_TRUE(require_tool("python3"));
  TempDir dir;
  std::vector<fs::path> pdfs = folvex_testing::corpus_pdfs();
  ASSERT_FALSE(pdfs.empty());
  // qpdf's own rewrites: cross-reference streams with the PNG predictor, and streams
  // recompressed with their predictors kept.
  const std::size_t corpus_count = pdfs.size();
  // Every sixteenth file is rewritten. The bound is the count taken before, because `pdfs` grows
  // inside the loop.
  for (std::size_t i = 0; i < corpus_count; i += 16) {
    const fs::path os = dir / fmt::format("os-{}.pdf", i);
    const auto made = run_tool({"qpdf", "--object-streams=generate", "--compress-streams=y",
                                "--decode-level=none", pdfs[i].string(), os.string()});
    // 3 is qpdf's code for warnings with the output still written; after other failures the
    // rewrite is left out.
    if (made.exit_code == 0 || made.exit_code == 3) pdfs.push_back(os);
  }
  const fs::path out = dir / "streams";
  fs::create_directories(out);
  const std::vector<Listed> streams = list_streams(out, pdfs);

  std::size_t compared = 0, predicted = 0, refused_by_qpdf = 0;
  for (const Listed& s : streams) {
    SCOPED_TRACE(s.where + ": " + describe(s.chain));
    const bool ours_to_decode = std::all_of(
        s.chain.begin(), s.chain.end(), [](const auto& step) { return step.first.decoded_here(); });
    const Buffer raw = read_file(s.raw);
    const auto tolerant = run(s.chain, raw, max_output, false);
    // A filter that is not decoded here ends even a tolerant run, so the stream has nothing to
    // compare.
    if (!ours_to_decode) {
      ASSERT_FALSE(tolerant);
      EXPECT_EQ(tolerant.error().kind, FilterError::Kind::UnsupportedFilter);
      continue;
    }
    if (!s.decoded) {
      // qpdf gave up on this stream (damaged data or parameters it refuses): decoding it must
      // still come back, tolerantly with whatever could be decoded.
      ++refused_by_qpdf;
      EXPECT_TRUE(tolerant) << tolerant.error().message();
      continue;
    }
    const Buffer expected = read_file(*s.decoded);
    const auto strict = run(s.chain, raw, max_output, true);
    if (raw.empty()) {
      // qpdf takes an empty stream as empty data; to us it is deflate data that ends before it
      // begins, so only tolerant decoding gives the same (empty) result.
      ASSERT_TRUE(tolerant);
      EXPECT_EQ(*tolerant, expected);
      continue;
    }
    // By now the empty streams and those qpdf gave up on are gone, so qpdf did decode this one and
    // strict decoding must still refuse it.
    if (refuses_parameters(s.chain)) {
      // qpdf overlooks parameters that are out of range when they do not matter to it; we
      // refuse them always.
      ASSERT_FALSE(strict);
      EXPECT_NE(strict.error().message().find(": corrupt data: invalid "), std::string::npos);
      continue;
    }
    ASSERT_TRUE(strict) << strict.error().message();
    EXPECT_TRUE(*strict == expected)
        << "differs from qpdf: " << strict->size() << " bytes, qpdf " << expected.size();
    ++compared;
    for (const auto& step : s.chain) predicted += step.second.predictor != 1;
  }
  // The listing really found the corpus's streams, predictors among them.
  EXPECT_GT(compared, 500u);
  EXPECT_GT(predicted, 10u);
  // Makes sure the branch for streams qpdf gave up on was really taken.
  EXPECT_GT(refused_by_qpdf, 0u);
}

}  // namespace
}  // namespace folvex_filters
