#pragma once
// Helpers shared by the signature tests: hexadecimal bytes and keys, certificates and signatures
// made by the openssl command.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "folvex/sign/der.h"
#include "folvex/testing/testing.h"

namespace sign_test {

using folvex_sign::Bytes;
using folvex_sign::ByteView;

inline Bytes hex(std::string_view text) {
  Bytes out;
  int hi = -1;
  for (const char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    if (v < 0)
      continue; // blanks between bytes
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  return out;
}

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string malformed(std::string_view text) {
  return "malformed data: " + std::string(text);
}

// Runs openssl with the arguments; fails the test when it does not succeed.
inline std::string openssl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  const auto result = folvex_testing::run_tool(args, true);
  EXPECT_EQ(result.exit_code, 0) << "openssl " << args[1] << ": " << result.output;
  return result.output;
}

inline Bytes file_bytes(const std::filesystem::path &path) {
  return folvex_testing::read_file(path);
}

} // namespace sign_test
