#pragma once
// Picture files decoded and made by outside tools (ImageMagick, mutool), for checking the
// engine's encoders and feeding its decoders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folvex/testing/testing.h"

namespace folvex_engine_tests {

struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels; // channels per pixel as asked
};

// The picture file decoded by ImageMagick into 8-bit "rgba" or "rgb" samples.
inline Decoded decode_with_imagemagick(const std::filesystem::path &file,
                                       const std::string &channels) {
  Decoded out;
  auto size = folvex_testing::run_tool({"identify", "-format", "%w %h", file.string()});
  EXPECT_EQ(size.exit_code, 0) << "identify could not read " << file;
  if (size.exit_code != 0) return out;
  std::sscanf(size.output.c_str(), "%u %u", &out.width, &out.height);
  auto raw = folvex_testing::run_tool({"convert", file.string(), "-depth", "8", channels + ":-"});
  EXPECT_EQ(raw.exit_code, 0) << "convert could not read " << file;
  out.pixels.assign(raw.output.begin(), raw.output.end());
  return out;
}

// A picture file made by ImageMagick from raw 8-bit samples ("rgb" or "rgba"), with extra
// arguments before the output name.
inline std::vector<std::uint8_t> make_with_imagemagick(const folvex_testing::TempDir &dir,
                                                       std::uint32_t width, std::uint32_t height,
                                                       const std::string &channels,
                                                       const std::vector<std::uint8_t> &samples,
                                                       const std::string &output,
                                                       const std::vector<std::string> &extra = {}) {
  const auto raw = dir / "samples.raw";
  folvex_testing::write_file(raw, samples);
  std::vector<std::string> argv = {"convert", "-size", std::to_string(width) + "x" +
                                   std::to_string(height), "-depth", "8",
                                   channels + ":" + raw.string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back((dir / output).string());
  auto run = folvex_testing::run_tool(argv);
  EXPECT_EQ(run.exit_code, 0) << "convert could not write " << output;
  return folvex_testing::read_file(dir / output);
}

} // namespace folvex_engine_tests
