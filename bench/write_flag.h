#pragma once
// The "--write-…=FILE" flag of the benchmarks whose scripts hand the same input to a peer tool.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// When an argument is flag followed by a path: writes the bytes that make() returns there and
// gives the program's exit status (1 when nothing or not all was written); none otherwise.
template <class Make>
std::optional<int> write_on_flag(int argc, char **argv, std::string_view flag, Make make) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with(flag))
      continue;
    const std::vector<std::uint8_t> &data = make();
    std::FILE *out = std::fopen(std::string(arg.substr(flag.size())).c_str(), "wb");
    const bool ok = !data.empty() && out != nullptr &&
                    std::fwrite(data.data(), 1, data.size(), out) == data.size();
    if (out != nullptr)
      std::fclose(out);
    return ok ? 0 : 1;
  }
  return std::nullopt;
}
