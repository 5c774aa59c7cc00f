// The built-in sRGB profile: its bytes, and the profile as exiftool and LittleCMS's transicc read
// it, compared with LittleCMS's own sRGB.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/preflight/icc.h"
#include "preflight_fixtures.h"

namespace preflight_tests {
namespace {

using folvex_preflight::icc::Bytes;

// Reads four bytes with the highest first, as ICC stores numbers: 00 00 09 D8 gives 2520. The
// bytes are widened before shifting, so one of 0x80 or more can't run into the sign bit of an int.
// The caller must keep at + 3 inside the data.
std::uint32_t be32(const Bytes &b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Takes exactly n bytes, zero bytes included, so terminators and padding can be compared too. The
// range must lie inside the data.
std::string text_at(const Bytes &b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

TEST(SrgbProfile, HasTheHeaderAndTagTableOfAVersion21DisplayProfile) {
  const Bytes p = folvex_preflight::icc::srgb();
  // Asserted first because the fixed offsets below are read without a bounds check.
  ASSERT_EQ(p.size(), 2520u);
  // The header's own size field, 0x9D8, is 2520 again.
  EXPECT_EQ(be32(p, 0), 0x000009D8u);
  EXPECT_EQ(be32(p, 8), 0x02100000u);
  EXPECT_EQ(text_at(p, 12, 12), "mntrRGB XYZ ");
  EXPECT_EQ(text_at(p, 36, 4), "acsp");
  // The D50 white point in units of 1/65536: 63190 is about 0.9642, then 1.0, then 54061, about
  // 0.8249.
  EXPECT_EQ(be32(p, 68), 0x0000F6D6u);
  EXPECT_EQ(be32(p, 72), 0x00010000u);
  EXPECT_EQ(be32(p, 76), 0x0000D32Du);
  EXPECT_EQ(be32(p, 128), 9u);
  struct Tag {
    const char *signature;
    std::uint32_t offset, size;
  };
  const Tag tags[] = {{"desc", 240, 104}, {"cprt", 344, 33},  {"wtpt", 380, 20},
                      {"rXYZ", 400, 20},  {"gXYZ", 420, 20},  {"bXYZ", 440, 20},
                      {"rTRC", 460, 2060}, {"gTRC", 460, 2060}, {"bTRC", 460, 2060}};
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(tags[i].signature);
    EXPECT_EQ(text_at(p, 132 + 12 * i, 4), tags[i].signature);
    EXPECT_EQ(be32(p, 136 + 12 * i), tags[i].offset);
    EXPECT_EQ(be32(p, 140 + 12 * i), tags[i].size);
  }
  // The length is given because a string made from the literal alone would stop at the zero byte,
  // and the terminator is part of what is checked.
  EXPECT_EQ(text_at(p, 252, 14), std::string("sRGB (Folvex)\0", 14));
  EXPECT_EQ(text_at(p, 352, 25), std::string("No copyright, use freely\0", 25));
  EXPECT_EQ(text_at(p, 377, 3), std::string(3, '\0'));
  // Eight bytes of type and reserved space come before X, and Z is eight further on. 28580 / 65536
  // is about 0.4361.
  EXPECT_EQ(be32(p, 400 + 8), 28580u); // red X
  EXPECT_EQ(be32(p, 440 + 16), 46799u); // blue Z
  EXPECT_EQ(folvex_preflight::icc::srgb(), p);
}

TEST(SrgbProfile, ToneCurveFollowsTheSrgbFormula) {
  const Bytes c = folvex_preflight::icc::curve();
  // Twelve bytes of type, reserved space and count, then 1024 entries of two bytes.
  ASSERT_EQ(c.size(), 2060u);
  EXPECT_EQ(text_at(c, 0, 4), "curv");
  EXPECT_EQ(be32(c, 8), 1024u);
  const auto entry = [&](std::size_t i) { return c[12 + 2 * i] << 8 | c[13 + 2 * i]; };
  // Entry 41 is the last on the straight part of the curve: 41 / 1023 is about 0.0401, below
  // 0.04045, and divided by 12.92 and scaled to 65535 it gives 203.
  const std::pair<std::size_t, int> known[] = {{0, 0},       {1, 5},         {41, 203},
                                              {511, 13998}, {512, 14057},   {1022, 65389},
                                              {1023, 65535}};
  for (const auto &[i, v] : known)
    EXPECT_EQ(entry(i), v) << "entry " << i;
  for (std::size_t i = 1; i < 1024; ++i)
    ASSERT_GE(entry(i), entry(i - 1)) << "entry " << i;
}

TEST(SrgbProfile, ExiftoolReadsItsHeaderAndDescription) {
  ASSERT_TRUE(folvex_testing::require_tool("exiftool"));
  const auto read = run_on({"exiftool", "-S", "-ProfileClass", "-ColorSpaceData",
                            "-ProfileVersion", "-ProfileDescription", "-ProfileCopyright"},
                           folvex_preflight::icc::srgb(), "srgb.icc");
  ASSERT_EQ(read.exit_code, 0) << read.output;
  for (const char *line : {"ProfileClass: Display Device Profile\n", "ColorSpaceData: RGB\n",
                           "ProfileVersion: 2.1.0\n", "ProfileDescription: sRGB (Folvex)\n",
                           "ProfileCopyright: No copyright, use freely\n"})
    EXPECT_NE(read.output.find(line), std::string::npos) << line << read.output;
}

// Returns L, a and b for each input colour in turn, or nothing when transicc fails. The shell is
// there for the input redirection; the paths go in as $1 and $2, so spaces in them do no harm, and
// '*Lab' is quoted against file name expansion.
std::vector<double> lab_of(const std::string &profile, const std::string &colours) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.txt", colours);
  const auto out = folvex_testing::run_tool(
      {"sh", "-c", "transicc -n -i \"$1\" -o '*Lab' < \"$2\"", "sh", profile,
       (dir / "in.txt").string()});
  std::vector<double> values;
  if (out.exit_code != 0)
    return values;
  std::istringstream in(out.output);
  for (double v; in >> v;)
    values.push_back(v);
  return values;
}

TEST(SrgbProfile, TransiccMapsWhiteBlackAndPrimariesAsLittleCmsSrgbDoes) {
  ASSERT_TRUE(folvex_testing::require_tool("transicc"));
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "srgb.icc", folvex_preflight::icc::srgb());
  const std::string colours = "255 255 255\n0 0 0\n255 0 0\n0 255 0\n0 0 255\n";
  const auto ours = lab_of((dir / "srgb.icc").string(), colours);
  const auto theirs = lab_of("*sRGB", colours);
  ASSERT_EQ(ours.size(), 15u);
  ASSERT_EQ(theirs.size(), 15u);
  // Steps through one Lab triple per colour and takes the straight-line distance between the two
  // results, allowing less than 1.
  for (std::size_t i = 0; i < 15; i += 3) {
    const double delta = std::hypot(ours[i] - theirs[i], ours[i + 1] - theirs[i + 1],
                                    ours[i + 2] - theirs[i + 2]);
    EXPECT_LT(delta, 1.0) << "colour " << i / 3 << ": " << ours[i] << " " << ours[i + 1] << " "
                          << ours[i + 2];
  }
  // A cut profile gives no transform, so the comparison above can fail.
  Bytes cut = folvex_preflight::icc::srgb();
  // Cuts into the shared curve, which runs to 2520, while the header still states the full size.
  cut.resize(2000);
  folvex_testing::write_file(dir / "cut.icc", cut);
  EXPECT_TRUE(lab_of((dir / "cut.icc").string(), colours).empty());
}

} // namespace
} // namespace preflight_tests
