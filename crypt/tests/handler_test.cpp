// New handlers opened again with their passwords, the method of each target, and what apply does
// to the bytes of one string or stream.
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "folvex/crypt/handler.h"
#include "folvex/crypt/keys.h"

namespace folvex_crypt {
namespace handler_test {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The same id must go to create and open: the key derivation of revisions 2 to 4 hashes it in, so
// another id would make the right password fail.
const Bytes first_id = bytes_of("0123456789abcdef");

// The switch has no default, so a compiler can warn when an enumerator is added without a name
// here.
const char *name_of(Algorithm a) {
  switch (a) {
  case Algorithm::Rc4Key40:
    return "Rc4Key40";
  case Algorithm::Rc4Key128:
    return "Rc4Key128";
  case Algorithm::Aes128:
    return "Aes128";
  case Algorithm::Aes256:
    return "Aes256";
  }
  return "?";
}

// The tests that loop over this list cover just what it holds, so a new algorithm has to be added
// here as well as in name_of.
constexpr Algorithm all_algorithms[] = {Algorithm::Rc4Key40, Algorithm::Rc4Key128,
                                        Algorithm::Aes128, Algorithm::Aes256};

TEST(CreateAndOpen, EveryAlgorithmOpensWithOwnerAndUserPasswordAndRefusesOthers) {
  for (const Algorithm algorithm : all_algorithms) {
    SCOPED_TRACE(name_of(algorithm));
    EncryptOptions options;
    options.user_password = "us\xC3\xA9r"; // é is in PDFDocEncoding and survives SASLprep
    options.owner_password = "owner";
    options.permissions = -1;
    options.algorithm = algorithm;
    auto made = create(options, first_id);
    ASSERT_TRUE(made);
    // A handler fresh from create has the owner's rights, even though a user password is set.
    EXPECT_FALSE(made->restricted);

    // Only the dictionary is handed over, so open has to get the file key back from it, the id and
    // the password; the key comparison below proves that it did.
    auto as_owner = SecurityHandler::open(made->encrypt_dict, first_id, "owner");
    ASSERT_TRUE(as_owner);
    EXPECT_FALSE(as_owner->restricted);
    EXPECT_TRUE(as_owner->file_key == made->file_key);

    auto as_user = SecurityHandler::open(made->encrypt_dict, first_id, options.user_password);
    ASSERT_TRUE(as_user);
    EXPECT_TRUE(as_user->restricted);
    EXPECT_TRUE(as_user->file_key == made->file_key);
    EXPECT_FALSE(as_user->user_password);

    // No password and the empty one must fail because the user password is not empty. "owner2"
    // extends the owner password and "us" is the start of the user password, so a comparison of
    // prefixes alone would be caught.
    for (const std::optional<std::string> &wrong :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("owner2"), std::optional<std::string>("us")}) {
      auto refused = SecurityHandler::open(made->encrypt_dict, first_id, wrong);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().kind, CryptError::Kind::BadPassword);
    }
  }
}

TEST(CreateAndOpen, OwnerOpeningRecoversTheLegacyUserPassword) {
  // In these three algorithms /O holds the user password encrypted under a key made from the owner
  // password, so the owner can get it back. Aes256 is left out because its /O holds a hash and
  // salts instead.
  for (const Algorithm algorithm : {Algorithm::Rc4Key40, Algorithm::Rc4Key128, Algorithm::Aes128}) {
    SCOPED_TRACE(name_of(algorithm));
    // The values go by field order: user password, owner password, permissions, algorithm,
    // metadata flag. Both passwords are strings, so swapping them would still compile.
    EncryptOptions options{"view", "master", -4, algorithm, true};
    auto made = create(options, first_id);
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->user_password);
    EXPECT_EQ(*made->user_password, bytes_of("view"));
    auto opened = SecurityHandler::open(made->encrypt_dict, first_id, "master");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->user_password);
    EXPECT_EQ(*opened->user_password, bytes_of("view"));
  }
}

// An empty owner password must not let the empty password open a file as owner when it has a
// user password; the user password stands in for the owner password in every algorithm.
TEST(CreateAndOpen, EmptyOwnerPasswordTakesTheUserPassword) {
  for (const Algorithm algorithm : all_algorithms) {
    SCOPED_TRACE(name_of(algorithm));
    EncryptOptions options{"secret", "", 0, algorithm, true};
    auto made = create(options, first_id);
    ASSERT_TRUE(made);
    auto empty = SecurityHandler::open(made->encrypt_dict, first_id, "");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind, CryptError::Kind::BadPassword);
    auto opened = SecurityHandler::open(made->encrypt_dict, first_id, "secret");
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->restricted); // the owner test matches first
  }
}

TEST(CreateAndOpen, EmptyUserPasswordOpensWithoutAPassword) {
  for (const Algorithm algorithm : all_algorithms) {
    SCOPED_TRACE(name_of(algorithm));
    EncryptOptions options{"", "owner", 0, algorithm, true};
    auto made = create(options, first_id);
    ASSERT_TRUE(made);
    // Passing no password tries the empty one, which matches the user password here. It opens as
    // user, hence restricted, and not as owner.
    auto opened = SecurityHandler::open(made->encrypt_dict, first_id, std::nullopt);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->restricted);
  }
}

TEST(CreateAndOpen, KeysAndSaltsDifferBetweenTwoHandlersWithTheSameOptions) {
  EncryptOptions options{"u", "o", 0, Algorithm::Aes256, true};
  auto a = create(options, first_id);
  auto b = create(options, first_id);
  ASSERT_TRUE(a && b);
  // The Aes256 file key is random and does not come from the password, so equal options must still
  // give different keys. The salts in /U and /O are random too.
  EXPECT_FALSE(a->file_key == b->file_key);
  EXPECT_NE(a->encrypt_dict.u, b->encrypt_dict.u);
  EXPECT_NE(a->encrypt_dict.o, b->encrypt_dict.o);
  // The sizes are fixed by the format: /U and /O are a 32-byte hash and two 8-byte salts, 32 + 8 +
  // 8 = 48; /UE and /OE are the 32-byte file key encrypted without padding; /Perms is one AES
  // block.
  EXPECT_EQ(a->encrypt_dict.u.size(), 48u);
  EXPECT_EQ(a->encrypt_dict.o.size(), 48u);
  EXPECT_EQ(a->encrypt_dict.ue.size(), 32u);
  EXPECT_EQ(a->encrypt_dict.oe.size(), 32u);
  EXPECT_EQ(a->encrypt_dict.perms.size(), 16u);
}

TEST(CreateAndOpen, PermsBlockCarriesPermissionsAndMetadataFlag) {
  for (const bool metadata : {true, false}) {
    EncryptOptions options{"u", "o", 0, Algorithm::Aes256, metadata};
    auto made = create(options, first_id);
    ASSERT_TRUE(made);
    // /Perms is encrypted in ECB mode. For a single block, CBC with a zero vector gives the same
    // result, so the CBC function can read it.
    const std::uint8_t zero_iv[16] = {};
    // Padding removal has to stay off: the block carries no padding, and last bytes that happened
    // to look like it would be cut.
    auto block = aes_cbc::aes_cbc_decrypt(made->file_key, zero_iv, made->encrypt_dict.perms, false);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), 16u);
    // The lowest byte comes first: -3904 is 0xFFFFF0C0, stored as C0 F0 FF FF. The top byte is
    // cast before the shift because it would otherwise be promoted to int and shifted into the
    // sign bit.
    const std::uint32_t p = (*block)[0] | ((*block)[1] << 8) | ((*block)[2] << 16) |
                            (static_cast<std::uint32_t>((*block)[3]) << 24);
    EXPECT_EQ(static_cast<std::int32_t>(p), -3904);
    EXPECT_EQ((*block)[8], metadata ? 'T' : 'F');
    EXPECT_EQ(std::string(block->begin() + 9, block->begin() + 12), "adb");
  }
}

TEST(CreateAndOpen, MetadataKeyWithoutTheMarkerStillOpens) {
  // A writer that left FF FF FF FF out of the key although /EncryptMetadata is false.
  EncryptOptions options{"user", "owner", 0, Algorithm::Aes128, true};
  auto made = create(options, first_id);
  ASSERT_TRUE(made);
  EncryptDict dict = made->encrypt_dict;
  // The key was made with metadata encryption on, so without the marker. Changing the flag
  // afterwards makes the dictionary call for a marker the key never had, and open must also try
  // the key without it.
  dict.encrypt_metadata = false;
  auto opened = SecurityHandler::open(dict, first_id, "user");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->file_key == made->file_key);
  // Finding the key the other way must not rewrite the flag: it still tells whether the metadata
  // is encrypted.
  EXPECT_FALSE(opened->encrypt_dict.encrypt_metadata);
}

TEST(CreateAndOpen, CreatedDictionaryFollowsTheAlgorithmTable) {
  struct Case {
    Algorithm algorithm;
    std::int64_t v, r, length;
    std::size_t key_size;
    Method method;
  };
  // The key size in bytes is the length in bits divided by 8: 40 gives 5, 128 gives 16 and 256
  // gives 32.
  const Case cases[] = {
      {Algorithm::Rc4Key40, 1, 2, 40, 5, Method::Rc4},
      {Algorithm::Rc4Key128, 2, 3, 128, 16, Method::Rc4},
      {Algorithm::Aes128, 4, 4, 128, 16, Method::AesV2},
      {Algorithm::Aes256, 5, 6, 256, 32, Method::AesV3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(name_of(c.algorithm));
    auto made = create({"a", "b", 0, c.algorithm, false}, first_id);
    ASSERT_TRUE(made);
    const EncryptDict &d = made->encrypt_dict;
    EXPECT_EQ(d.filter, "Standard");
    EXPECT_EQ(d.v, c.v);
    EXPECT_EQ(d.r, c.r);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(made->file_key.size(), c.key_size);
    EXPECT_EQ(made->method(CryptTarget::stream()), c.method);
    EXPECT_EQ(made->method(CryptTarget::string()), c.method);
    // Metadata stays encrypted with RC4 whatever the options say.
    EXPECT_EQ(d.encrypt_metadata, c.v < 4);
  }
}

TEST(Permissions, ReservedBitsAreClearedAndHighBitsSet) {
  // The bits of 0xFFFFF0C0 are set and the two lowest cleared, whatever is asked. So 0 gives
  // 0xFFFFF0C0 (-3904), -1 loses just its two lowest bits (-4), and 4 adds its own bit (-3900).
  EXPECT_EQ(permissions_value(0), -3904);
  EXPECT_EQ(permissions_value(-1), -4);
  EXPECT_EQ(permissions_value(4), -3900);
}

TEST(Open, RefusesOtherHandlersAndRevisions) {
  EncryptDict dict;
  dict.filter = "Adobe.PubSec";
  // A supported revision, so that the filter name alone causes the refusal.
  dict.r = 3;
  auto other = SecurityHandler::open(dict, first_id, std::nullopt);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "unsupported security handler: /Filter /Adobe.PubSec");

  dict.filter = "Bad\xFFName";
  other = SecurityHandler::open(dict, first_id, std::nullopt);
  ASSERT_FALSE(other);
  // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD (EF BF BD), which keeps the
  // error text well-formed.
  EXPECT_EQ(other.error().text, "/Filter /Bad\xEF\xBF\xBDName");

  dict.filter.clear(); // an empty filter counts as Standard
  dict.r = 7;
  auto seven = SecurityHandler::open(dict, first_id, std::nullopt);
  ASSERT_FALSE(seven);
  EXPECT_EQ(seven.error().message(), "unsupported security handler: revision 7");

  // Here /O is 16 bytes short and /U is long enough. The salts lie in bytes 32 to 47, so the
  // length has to be checked before they are read, and the result is a malformed dictionary, not a
  // wrong password.
  dict.r = 6;
  dict.o = Bytes(32, 1);
  dict.u = Bytes(48, 1);
  auto short_o = SecurityHandler::open(dict, first_id, std::nullopt);
  ASSERT_FALSE(short_o);
  EXPECT_EQ(short_o.error().message(),
            "malformed encryption dictionary: /O and /U must be 48 bytes for R5/R6");
}

TEST(Method, FollowsVersionCryptFiltersAndTargets) {
  // The method is chosen from the dictionary alone, so a handler without a key or password is
  // enough here.
  SecurityHandler h;
  h.encrypt_dict.v = 2;
  h.encrypt_dict.stmf = "Identity";
  EXPECT_EQ(h.method(CryptTarget::stream()), Method::Rc4); // below 4 filters are ignored

  h.encrypt_dict.v = 4;
  h.encrypt_dict.stmf = "StdCF";
  h.encrypt_dict.strf = "StdCF";
  EXPECT_EQ(h.method(CryptTarget::stream()), Method::Identity); // no /CF

  h.encrypt_dict.crypt_filters = {
      {"StdCF", Method::AesV2}, {"Other", Method::Rc4}, {"StdCF", Method::Rc4}};
  // Strings and streams now have different filters, so mixing up the two targets would show.
  h.encrypt_dict.strf = "Other";
  struct Case {
    CryptTarget target;
    Method method;
  };
  // A name that is not in the list, the empty one included, means the data is left as it is; it is
  // not an error.
  const Case cases[] = {
      {CryptTarget::stream(), Method::AesV2}, // the first entry of a name wins
      {CryptTarget::string(), Method::Rc4},
      {CryptTarget::embedded_file(), Method::AesV2}, // no /EFF: the stream filter
      {CryptTarget::named("Other"), Method::Rc4},
      {CryptTarget::named("Identity"), Method::Identity},
      {CryptTarget::named("Missing"), Method::Identity},
      {CryptTarget::named(""), Method::Identity},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target.name);
    EXPECT_EQ(h.method(c.target), c.method);
  }
  // Once /EFF is set, embedded files stop following the stream filter: the same target gave AesV2
  // above and now gives Rc4.
  h.encrypt_dict.eff = "Other";
  EXPECT_EQ(h.method(CryptTarget::embedded_file()), Method::Rc4);
}

TEST(ObjectKey, LengthAndSaltDependOnTheMethod) {
  const Bytes five(5, 0x11);
  const Bytes sixteen(16, 0x22);
  auto rc4_short = SecurityHandler::object_key(five, Method::Rc4, 7, 0);
  auto rc4_long = SecurityHandler::object_key(sixteen, Method::Rc4, 7, 0);
  auto aes = SecurityHandler::object_key(sixteen, Method::AesV2, 7, 0);
  auto aes256 = SecurityHandler::object_key(Bytes(32, 3), Method::AesV3, 7, 0);
  ASSERT_TRUE(rc4_short && rc4_long && aes && aes256);
  // The object key is an MD5 hash cut to the file key's length plus 5, at most 16 bytes: 5 + 5 =
  // 10, while 16 + 5 = 21 is held to 16.
  EXPECT_EQ(rc4_short->size(), 10u);
  EXPECT_EQ(rc4_long->size(), 16u);
  EXPECT_EQ(aes->size(), 16u);
  EXPECT_NE(*aes, *rc4_long); // "sAlT" makes the difference
  // AES-256 uses the file key itself for every object, with no hashing of number and generation.
  EXPECT_EQ(*aes256, Bytes(32, 3));
  auto other_gen = SecurityHandler::object_key(sixteen, Method::Rc4, 7, 1);
  // Adding 2^24 changes just the fourth byte: 0x01000007 and 0x00000007 share the low bytes 07 00
  // 00.
  auto other_num = SecurityHandler::object_key(sixteen, Method::Rc4, 7 + (1u << 24), 0);
  ASSERT_TRUE(other_gen && other_num);
  EXPECT_NE(*other_gen, *rc4_long);
  EXPECT_EQ(*other_num, *rc4_long); // only the three low bytes of the number count
}

TEST(Apply, RoundTripsEveryMethodAndAesUsesAFreshVector) {
  const Bytes key16(16, 0x42);
  const Bytes key32(32, 0x24);
  const Bytes data = bytes_of("BT /F1 12 Tf (Hello) Tj ET");
  struct Case {
    Method method;
    const Bytes *key;
  };
  const Case cases[] = {{Method::Identity, &key16},
                        {Method::Rc4, &key16},
                        {Method::AesV2, &key16},
                        {Method::AesV3, &key32}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    // The last argument is true to encrypt and false to decrypt. Object 12 and generation 0 go
    // into the Rc4 and AesV2 keys, so the opening call has to repeat them.
    auto sealed = SecurityHandler::apply(*c.key, c.method, 12, 0, data, true);
    ASSERT_TRUE(sealed);
    if (c.method == Method::Identity) {
      EXPECT_EQ(*sealed, data);
    } else {
      EXPECT_NE(*sealed, data);
    }
    auto opened = SecurityHandler::apply(*c.key, c.method, 12, 0, *sealed, false);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, data);
    if (c.method == Method::AesV2 || c.method == Method::AesV3) {
      // The vector comes first, then the padded data: 26 bytes take 26 / 16 + 1 = 2 blocks, so 16
      // + 32 = 48. The + 1 also holds for whole multiples of 16, which gain a full padding block.
      EXPECT_EQ(sealed->size(), 16 + (data.size() / 16 + 1) * 16);
      // The same data under the same key must start with another vector; a repeated one would give
      // equal plaintexts equal ciphertexts.
      auto again = SecurityHandler::apply(*c.key, c.method, 12, 0, data, true);
      ASSERT_TRUE(again);
      EXPECT_NE(Bytes(sealed->begin(), sealed->begin() + 16),
                Bytes(again->begin(), again->begin() + 16));
      // Fewer bytes than one vector decrypt to nothing.
      auto shorter = SecurityHandler::apply(*c.key, c.method, 12, 0, Bytes(15, 1), false);
      ASSERT_TRUE(shorter);
      EXPECT_TRUE(shorter->empty());
    }
  }
}

}  // namespace handler_test
} // namespace folvex_crypt
