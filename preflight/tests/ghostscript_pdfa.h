#pragma once
// PDF/A files made by Ghostscript: its PDFA_def.ps copied with the profile line naming its own
// default_rgb.icc, run with read permission for that folder; a page of text in three colours
// and a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"

namespace preflight_tests {

inline std::filesystem::path ghostscript_file(const std::string &pattern_dir,
                                              const std::string &name) {
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(pattern_dir, ec)) {
    const auto candidate = entry.path() / "lib" / name;
    if (std::filesystem::exists(candidate))
      return candidate;
  }
  return {};
}

// The bytes of a PDF/A-`part` file made by gs from `postscript`; empty (and a failed
// expectation) when gs fails.
inline std::vector<std::uint8_t> ghostscript_pdfa(int part, const std::string &postscript) {
  EXPECT_TRUE(folvex_testing::require_tool("gs"));
  const std::filesystem::path profile = "/usr/share/color/icc/ghostscript/default_rgb.icc";
  const auto definition = ghostscript_file("/usr/share/ghostscript", "PDFA_def.ps");
  EXPECT_TRUE(std::filesystem::exists(profile)) << profile;
  EXPECT_FALSE(definition.empty()) << "no PDFA_def.ps under /usr/share/ghostscript";
  if (definition.empty() || !std::filesystem::exists(profile))
    return {};
  auto bytes = folvex_testing::read_file(definition);
  std::string text(bytes.begin(), bytes.end());
  const std::string line = "/ICCProfile (srgb.icc)";
  const auto at = text.find(line);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos)
    return {};
  text.replace(at, line.size(), "/ICCProfile (" + profile.string() + ")");
  folvex_testing::TempDir dir;
  // Another name than gs's own, which its library path would find first.
  folvex_testing::write_file(dir / "pdfa_definition.ps", text);
  folvex_testing::write_file(dir / "page.ps", postscript);
  const auto made = folvex_testing::run_tool(
      {"gs", "-q", "-dPDFA=" + std::to_string(part), "-dBATCH", "-dNOPAUSE",
       "-dPDFACompatibilityPolicy=1", "-sColorConversionStrategy=RGB", "-sDEVICE=pdfwrite",
       "--permit-file-read=" + profile.parent_path().string() + "/",
       "-sOutputFile=" + (dir / "out.pdf").string(), (dir / "pdfa_definition.ps").string(),
       (dir / "page.ps").string()},
      /*keep_stderr=*/true);
  EXPECT_EQ(made.exit_code, 0) << made.output;
  EXPECT_EQ(made.output.find("Failed"), std::string::npos) << made.output;
  if (made.exit_code != 0)
    return {};
  return folvex_testing::read_file(dir / "out.pdf");
}

constexpr const char *ghostscript_page = R"(%!PS
/Helvetica findfont 14 scalefont setfont
0.2 0.4 0.8 setrgbcolor 72 700 moveto (Hello, archive) show
0.5 setgray 72 600 200 50 rectfill
1 0 0 0 setcmykcolor 72 500 100 50 rectfill
/Times-Roman findfont 11 scalefont setfont 0 setgray 72 450 moveto (A second face) show
[ /Rect [72 690 200 720] /Border [0 0 0] /Action << /Subtype /URI /URI (https://example.org) >>
  /F 4 /Subtype /Link /ANN pdfmark
showpage
)";

} // namespace preflight_tests
