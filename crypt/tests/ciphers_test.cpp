// RC4 against published vectors; AES-CBC against the openssl command-line tool, with the padding
// rules of both directions.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "folvex/crypt/ciphers.h"
#include "folvex/testing/testing.h"

namespace folvex_crypt {
namespace {

// Builds the vector from the char range, so each char becomes one unsigned byte and values above
// 0x7F keep their bits: '\xE9' is stored as 0xE9.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Takes two digits per byte, so "0f0e" gives 0x0f, 0x0e. An odd last digit is dropped, and
// std::stoi throws if it can read no digit at all.
Bytes from_hex(std::string_view hex) {
  Bytes out;
  // Testing i + 1 < size, not i < size - 1, keeps empty text from wrapping the unsigned size round
  // to a huge bound.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes)
    out += fmt::format("{:02x}", b);
  return out;
}

TEST(Rc4, MatchesPublishedVectorsAndIsItsOwnInverse) {
  struct Case {
    std::string_view key, plain, cipher_hex;
  };
  const Case cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    const Bytes sealed = rc4::rc4(bytes_of(c.key), bytes_of(c.plain));
    EXPECT_EQ(to_hex(sealed), c.cipher_hex);
    // RC4 XORs the data with a key stream, so a second run with the same key cancels the first.
    EXPECT_EQ(rc4::rc4(bytes_of(c.key), sealed), bytes_of(c.plain));
  }
}

// RC4 key setup takes key bytes modulo the key length, which is undefined for length 0, so the
// empty key needs a result of its own: the data unchanged.
TEST(Rc4, EmptyKeyLeavesDataAlone) { EXPECT_EQ(rc4::rc4({}, bytes_of("abc")), bytes_of("abc")); }

TEST(AesCbc, CipherChoosesKeySizeFromTheKeyLength) {
  // Longer keys are cut down, not filled up to the next size: 40 bytes become 32, and 20 bytes
  // become 16.
  EXPECT_EQ(aes_cbc::Cipher::create(Bytes(40, 7)).key, Bytes(32, 7));
  EXPECT_EQ(aes_cbc::Cipher::create(Bytes(20, 7)).key, Bytes(16, 7));
  Bytes five = {1, 2, 3, 4, 5};
  Bytes expected = five;
  // A key under 16 bytes is completed at its end: 01 02 03 04 05 is followed by eleven zero bytes.
  expected.resize(16, 0);
  EXPECT_EQ(aes_cbc::Cipher::create(five).key, expected);
}

// Our CBC chaining over the platform block cipher gives exactly what openssl gives.
TEST(AesCbc, EncryptionMatchesOpensslForBothKeySizesAndPaddings) {
  ASSERT_TRUE(folvex_testing::require_tool("openssl"));
  folvex_testing::TempDir dir;
  const Bytes iv = from_hex("0f0e0d0c0b0a09080706050403020100");
  struct Case {
    std::size_t key_size;
    std::size_t length;
  };
  // The lengths sit around the block edge. With padding, 15 bytes need one more and fill a single
  // block, while 0 and 16 gain a whole block of padding; 33 runs one byte into a third block.
  const Case cases[] = {{16, 0}, {16, 1},  {16, 15}, {16, 16},  {16, 33},
                        {32, 0}, {32, 17}, {32, 48}, {32, 1000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(fmt::format("key {} bytes, data {} bytes", c.key_size, c.length));
    Bytes key(c.key_size);
    for (std::size_t i = 0; i < key.size(); ++i)
      key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Bytes data(c.length);
    // The cast keeps the low eight bits: i = 9 gives 284, stored as 28. Varied bytes make a
    // swapped or shifted block show up in the output.
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<std::uint8_t>(i * 31 + 5);
    const auto in = dir / "in.bin";
    folvex_testing::write_file(in, data);
    const std::string cipher = c.key_size == 16 ? "-aes-128-cbc" : "-aes-256-cbc";
    // With -K and -iv openssl uses the key as given and writes no salt header, so its output is
    // comparable byte for byte. It adds PKCS#7 padding unless told -nopad.
    auto oracle = folvex_testing::run_tool(
        {"openssl", "enc", cipher, "-K", to_hex(key), "-iv", to_hex(iv), "-in", in.string()});
    ASSERT_EQ(oracle.exit_code, 0);
    auto ours =
        aes_cbc::aes_cbc_encrypt(key, std::span<const std::uint8_t, 16>(iv.data(), 16), data, true);
    ASSERT_TRUE(ours);
    EXPECT_EQ(to_hex(*ours), to_hex(bytes_of(oracle.output)));

    // Without padding the data is completed with zeros: openssl -nopad on the zero-filled data.
    Bytes zero_filled = data;
    // Rounds up to whole blocks: 33 becomes 48, 16 stays 16 and 0 stays 0, so the empty case must
    // give empty output without padding.
    zero_filled.resize((data.size() + 15) / 16 * 16, 0);
    folvex_testing::write_file(in, zero_filled);
    auto nopad = folvex_testing::run_tool({"openssl", "enc", cipher, "-nopad", "-K", to_hex(key),
                                           "-iv", to_hex(iv), "-in", in.string()});
    ASSERT_EQ(nopad.exit_code, 0);
    auto unpadded = aes_cbc::aes_cbc_encrypt(key, std::span<const std::uint8_t, 16>(iv.data(), 16),
                                             data, false);
    ASSERT_TRUE(unpadded);
    EXPECT_EQ(to_hex(*unpadded), to_hex(bytes_of(nopad.output)));

    // Only the padded result can return the exact length, since its last byte says how much to
    // remove; zero filling leaves no such mark.
    auto back = aes_cbc::aes_cbc_decrypt(key, std::span<const std::uint8_t, 16>(iv.data(), 16),
                                         *ours, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
  }
}

TEST(AesCbc, DecryptionIsLenientAboutLengthAndPadding) {
  const Bytes key(16, 3);
  const Bytes iv_bytes(16, 9);
  const std::span<const std::uint8_t, 16> iv(iv_bytes.data(), 16);
  // A block whose plaintext ends in 0x00 has no valid padding: nothing is removed.
  Bytes plain(16, 0x41);
  plain[15] = 0x00;
  // Sealing exactly one block without padding adds nothing, so the plaintext's own last bytes
  // stand where decryption looks for padding.
  auto sealed = aes_cbc::aes_cbc_encrypt(key, iv, plain, false);
  ASSERT_TRUE(sealed);
  auto kept = aes_cbc::aes_cbc_decrypt(key, iv, *sealed, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, plain);
  // Inconsistent padding bytes (..., 1, 2) are kept too.
  plain[14] = 0x01;
  plain[15] = 0x02;
  sealed = aes_cbc::aes_cbc_encrypt(key, iv, plain, false);
  ASSERT_TRUE(sealed);
  // The last byte, 2, claims two padding bytes, but the one before it is 1. The claim fails and
  // the block comes back whole, without an error.
  kept = aes_cbc::aes_cbc_decrypt(key, iv, *sealed, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, plain);
  // A trailing partial block is ignored; less than one block gives nothing.
  Bytes longer = *sealed;
  longer.insert(longer.end(), {1, 2, 3});
  auto cut = aes_cbc::aes_cbc_decrypt(key, iv, longer, false);
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, plain);
  // Success with no bytes, even with padding removal on, where there is no last byte to look at.
  auto nothing = aes_cbc::aes_cbc_decrypt(key, iv, Bytes(15, 1), true);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
}

} // namespace
} // namespace folvex_crypt
