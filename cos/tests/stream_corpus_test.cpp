// Decoded stream data of real files against qpdf: every stream of the unencrypted corpus files
// whose filters are all decoded here must decode to exactly what qpdf's filtered output is.
#include <array>
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "folvex/cos/parser.h"
#include "folvex/testing/testing.h"
#include "parser_qpdf.h"

namespace {

namespace fs = std::filesystem;
using folvex_cos::object::Object;
using folvex_cos::parser::parse_indirect_in;
using folvex_testing::shell_quote;

constexpr std::uint64_t decode_limit = folvex_filters::max_output;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = std::min(text.find('\n', at), text.size());
    out.insert(text.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// qpdf commands written to scripts and run by a few shells side by side, each command with its
// output, standard error and exit code in files of their own (starting a shell is much cheaper
// than forking this sanitizer-built test once per stream).
class QpdfBatch {
 public:
  explicit QpdfBatch(fs::path dir) : dir_(std::move(dir)) {}

  std::size_t add(const std::vector<std::string>& args) {
    const std::size_t id = count_++;
    std::string& script = scripts_[id % scripts_.size()];
    script += "qpdf";
    for (const auto& a : args) script += " " + shell_quote(a);
    const std::string base = (dir_ / fmt::format("{}", id)).string();
    script += fmt::format(" >{} 2>{}; echo $? >{}\n", shell_quote(base + ".out"),
                           shell_quote(base + ".err"), shell_quote(base + ".rc"));
    return id;
  }

  void run() {
    std::string all;
    for (std::size_t k = 0; k < scripts_.size(); ++k) {
      const fs::path part = dir_ / fmt::format("batch{}.sh", k);
      folvex_testing::write_file(part, scripts_[k]);
      all += "sh " + shell_quote(part.string()) + " &\n";
    }
    all += "wait\n";
    const fs::path script = dir_ / "batch.sh";
    folvex_testing::write_file(script, all);
    folvex_testing::run_tool({"sh", script.string()});
  }

  std::string out(std::size_t id) const { return slurp(dir_ / fmt::format("{}.out", id)); }
  std::set<std::string> warnings(std::size_t id) const {
    return lines_of(slurp(dir_ / fmt::format("{}.err", id)));
  }
  int exit_code(std::size_t id) const {
    const std::string rc = slurp(dir_ / fmt::format("{}.rc", id));
    return rc.empty() ? -1 : std::stoi(rc);
  }

 private:
  fs::path dir_;
  std::array<std::string, 3> scripts_;  // shells run at once
  std::size_t count_ = 0;
};

// Where qpdf finds each uncompressed object of one file, for indirect /Length values.
struct FileContext {
  folvex_cos::bytes::SharedBuffer file;
  std::map<std::uint32_t, std::size_t> offsets;
  fs::path path;
};

std::optional<std::int64_t> resolve_length(void* ctx, std::uint32_t num, std::uint16_t gen) {
  const auto* fc = static_cast<const FileContext*>(ctx);
  if (const auto it = fc->offsets.find(num); it != fc->offsets.end()) {
    const auto p = parse_indirect_in(*fc->file, nullptr, it->second, nullptr,
                                     folvex_cos::parser::no_lengths);
    if (p && p->num == num) return p->object.as_int();
    return std::nullopt;
  }
  // Not at a file offset (inside an object stream): ask qpdf for the value.
  const auto shown = folvex_testing::run_tool(
      {"qpdf", fmt::format("--show-object={},{}", num, gen), fc->path.string()});
  const auto* data = reinterpret_cast<const std::uint8_t*>(shown.output.data());
  folvex_cos::parser::Lexer lx(std::span(data, shown.output.size()));
  const auto value = lx.object();
  return value ? value->as_int() : std::nullopt;
}

bool has_encrypt(const std::string& trailer_text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(trailer_text.data());
  folvex_cos::parser::Lexer lx(std::span(data, trailer_text.size()));
  const auto trailer = lx.object();
  return trailer && trailer->as_dict() != nullptr && trailer->as_dict()->contains("Encrypt");
}

bool predictor_parameters_invalid(const folvex_cos::CosError& strict_error) {
  for (const char* m : {"invalid Predictor", "invalid BitsPerComponent", "invalid Colors",
                        "invalid Columns", "too large"}) {
    if (strict_error.text.find(m) != std::string::npos) return true;
  }
  return false;
}

struct Candidate {
  std::size_t file = 0;
  std::uint32_t num = 0;
  std::uint32_t gen = 0;
  folvex_cos::object::Stream stream;
  std::size_t query = 0;
};

TEST(StreamCorpus, DecodedStreamsMatchQpdf) {
  folvex_testing::require_tool("qpdf");
  folvex_testing::TempDir tmp;
  std::vector<fs::path> files = folvex_testing::corpus_pdfs();

  // The same content rewritten by qpdf: once with object streams (and a cross-reference stream
  // with a PNG predictor), once with every stream left uncompressed.
  const fs::path source = folvex_testing::corpus_dir() / "qpdf" / "lin7.pdf";
  const fs::path with_objstm = tmp / "object-streams.pdf";
  const fs::path uncompressed = tmp / "uncompressed.pdf";
  ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--object-streams=generate", source.string(),
                                      with_objstm.string()})
                .exit_code,
            0);
  ASSERT_EQ(folvex_testing::run_tool(
                {"qpdf", "--compress-streams=n", source.string(), uncompressed.string()})
                .exit_code,
            0);
  files.push_back(with_objstm);
  files.push_back(uncompressed);

  // What qpdf says about each file: its trailer and where its objects are.
  QpdfBatch meta(tmp.path());
  std::vector<std::pair<std::size_t, std::size_t>> meta_ids;
  for (const auto& f : files) {
    meta_ids.emplace_back(meta.add({"--show-object=trailer", f.string()}),
                          meta.add({"--show-xref", f.string()}));
  }
  meta.run();

  std::vector<FileContext> contexts(files.size());
  std::vector<Candidate> candidates;
  std::size_t skipped_files = 0, indirect_chain = 0, image_filters = 0;
  std::set<std::string> filters_seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].string());
    const auto [trailer_id, xref_id] = meta_ids[i];
    const int rc = meta.exit_code(xref_id);
    if (has_encrypt(meta.out(trailer_id)) || (rc != 0 && rc != 3)) {
      ++skipped_files;
      continue;
    }
    FileContext& ctx = contexts[i];
    ctx.path = files[i];
    ctx.file = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(files[i]));
    const auto objects = folvex_cos_tests::parse_show_xref(meta.out(xref_id));
    for (const auto& o : objects) ctx.offsets.emplace(o.num, o.offset);
    for (const auto& o : objects) {
      const auto parsed = parse_indirect_in(*ctx.file, &ctx.file, o.offset, &ctx, resolve_length);
      if (!parsed) continue;  // damaged objects are the opener's business; qpdf may repair them
      const auto* stream = parsed->object.as_stream();
      if (stream == nullptr) continue;
      EXPECT_EQ(stream->data.buffer, ctx.file) << "object " << o.num << " copied its data";
      // The chain is read from direct entries only; where the file gives it by reference this
      // layer's answer is the raw data, which qpdf (following the reference) does not give.
      const auto* filter = stream->dict.get("Filter");
      const auto* parms = stream->dict.get("DecodeParms");
      if ((filter && filter->as_ref()) || (parms && parms->as_ref())) {
        ++indirect_chain;
        continue;
      }
      bool decodable = true;
      for (const auto& [f, params] : stream->filters()) {
        filters_seen.insert(f.display_name() +
                            (params.predictor != 1 ? fmt::format("/{}", params.predictor) : ""));
        decodable = decodable && f.decoded_here();
      }
      if (!decodable) {
        ++image_filters;
        continue;
      }
      candidates.push_back({i, o.num, o.gen, *stream, 0});
    }
  }

  QpdfBatch filtered(tmp.path() / "streams");
  fs::create_directory(tmp.path() / "streams");
  for (auto& c : candidates) {
    c.query = filtered.add({fmt::format("--show-object={},{}", c.num, c.gen),
                            "--filtered-stream-data", files[c.file].string()});
  }
  filtered.run();

  std::size_t compared = 0, refused = 0, bad_parameters = 0;
  for (const auto& c : candidates) {
    SCOPED_TRACE(fmt::format("{} object {} {}", files[c.file].string(), c.num, c.gen));
    const int rc = filtered.exit_code(c.query);
    bool warned = false;
    const auto file_warnings = meta.warnings(meta_ids[c.file].second);
    for (const auto& w : filtered.warnings(c.query)) warned = warned || !file_warnings.contains(w);
    if ((rc != 0 && rc != 3) || warned) {
      // qpdf warned about this object (a recovered length, a missing endobj, a decoding error):
      // its output is its own repair, not an answer to check against.
      ++refused;
      continue;
    }
    const auto ours = c.stream.decoded_within(decode_limit);
    ASSERT_TRUE(ours.has_value()) << ours.error().message();
    if (const auto strict = c.stream.decoded_strict();
        !strict && predictor_parameters_invalid(strict.error())) {
      // Out-of-range predictor parameters give no data here; qpdf guesses instead.
      EXPECT_TRUE(ours->empty());
      ++bad_parameters;
      continue;
    }
    const std::string mine(ours->begin(), ours->end());
    const std::string theirs = filtered.out(c.query);
    EXPECT_TRUE(mine == theirs) << mine.size() << " bytes decoded here, " << theirs.size()
                                << " by qpdf";
    ++compared;
  }

  std::string seen;
  for (const auto& f : filters_seen) seen += " " + f;
  std::printf(
      "compared %zu streams of %zu files (%zu files encrypted or unreadable); not compared: %zu "
      "not filtered cleanly by qpdf, %zu with invalid predictor parameters, %zu with image "
      "filters, %zu with the chain given by reference\nfilters seen:%s\n",
      compared, files.size() - skipped_files, skipped_files, refused, bad_parameters, image_filters,
      indirect_chain, seen.c_str());
  EXPECT_GE(compared, 800u);
  for (const char* f : {"FlateDecode", "FlateDecode/12", "FlateDecode/2", "LZWDecode",
                        "ASCII85Decode"}) {
    EXPECT_TRUE(filters_seen.contains(f)) << f;
  }
}

}  // namespace
