/*
 * Wraps one libcrypto BIGNUM per object and does the arithmetic by handing the pointers to BN
 * functions. Each object owns its number: a copy duplicates it, a move hands it over and the
 * destructor frees it. Arithmetic writes into a freshly made result, so operands stay unchanged,
 * and the modular operations share a scratch context per thread.
 */
#include "folvex/platform/crypto_pk.h"

#include <new>

#include <openssl/bn.h>
#include <openssl/err.h>

namespace folvex_platform::crypto {
namespace {

// One scratch context per thread: every call is short and none nests another.
BN_CTX *bn_scratch() {
  // A BN_CTX must not be used by two threads at once, hence thread_local; the deleter frees it
  // when the thread ends.
  thread_local std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
  return ctx.get();
}

BIGNUM *bn_new_or_die() {
  BIGNUM *bn = BN_new();
  if (bn == nullptr)
    throw std::bad_alloc();
  return bn;
}

} // namespace

BigNum::BigNum() : bn_(bn_new_or_die()) {}
BigNum::~BigNum() { BN_free(bn_); }
BigNum::BigNum(const BigNum &other) : bn_(BN_dup(other.bn_)) {
  if (bn_ == nullptr)
    throw std::bad_alloc();
}
BigNum &BigNum::operator=(const BigNum &other) {
  if (this != &other && BN_copy(bn_, other.bn_) == nullptr)
    throw std::bad_alloc();
  return *this;
}
// The source keeps null, which BN_free ignores, so the number is freed once. Give a moved-from
// object a new value by move assignment before using it again.
BigNum::BigNum(BigNum &&other) noexcept : bn_(other.bn_) { other.bn_ = nullptr; }
BigNum &BigNum::operator=(BigNum &&other) noexcept {
  // The old number leaves with `other` and is freed by its destructor; moving an object to itself
  // changes nothing.
  std::swap(bn_, other.bn_);
  return *this;
}

BigNum BigNum::from_bytes(ByteSpan big_endian) {
  BigNum out;
  if (BN_bin2bn(big_endian.data(), static_cast<int>(big_endian.size()), out.bn_) == nullptr)
    throw std::bad_alloc();
  return out;
}

BigNum BigNum::from_u64(std::uint64_t value) {
  BigNum out;
  BN_set_word(out.bn_, value);
  return out;
}

ByteVec BigNum::to_bytes() const {
  ByteVec out(static_cast<std::size_t>(BN_num_bytes(bn_)));
  BN_bn2bin(bn_, out.data());
  return out;
}

ByteVec BigNum::to_bytes(std::size_t width) const {
  // 256 needs two bytes: width 4 gives 00 00 01 00, width 1 gives nothing.
  if (static_cast<std::size_t>(BN_num_bytes(bn_)) > width)
    return {};
  ByteVec out(width);
  BN_bn2binpad(bn_, out.data(), static_cast<int>(width));
  return out;
}

std::size_t BigNum::bits() const { return static_cast<std::size_t>(BN_num_bits(bn_)); }
bool BigNum::is_zero() const { return BN_is_zero(bn_) == 1; }
bool BigNum::is_odd() const { return BN_is_odd(bn_) == 1; }
bool BigNum::bit(std::size_t index) const {
  return BN_is_bit_set(bn_, static_cast<int>(index)) == 1;
}
int BigNum::compare(const BigNum &a, const BigNum &b) { return BN_cmp(a.bn_, b.bn_); }

BigNum BigNum::sub(const BigNum &a, const BigNum &b) {
  BigNum out;
  // BN_sub keeps a sign that to_bytes drops: 3 - 5 would come out as the byte 02, hence a >= b.
  BN_sub(out.bn_, a.bn_, b.bn_);
  return out;
}

BigNum BigNum::mod(const BigNum &a, const BigNum &m) {
  BigNum out;
  BN_nnmod(out.bn_, a.bn_, m.bn_, bn_scratch());
  return out;
}

BigNum BigNum::mod_add(const BigNum &a, const BigNum &b, const BigNum &m) {
  BigNum out;
  BN_mod_add(out.bn_, a.bn_, b.bn_, m.bn_, bn_scratch());
  return out;
}

BigNum BigNum::mod_sub(const BigNum &a, const BigNum &b, const BigNum &m) {
  BigNum out;
  BN_mod_sub(out.bn_, a.bn_, b.bn_, m.bn_, bn_scratch());
  return out;
}

BigNum BigNum::mod_mul(const BigNum &a, const BigNum &b, const BigNum &m) {
  BigNum out;
  BN_mod_mul(out.bn_, a.bn_, b.bn_, m.bn_, bn_scratch());
  return out;
}

BigNum BigNum::mod_exp(const BigNum &a, const BigNum &e, const BigNum &m) {
  BigNum out;
  BN_mod_exp(out.bn_, a.bn_, e.bn_, m.bn_, bn_scratch());
  return out;
}

std::optional<BigNum> BigNum::mod_inverse(const BigNum &a, const BigNum &m) {
  BigNum out;
  if (BN_mod_inverse(out.bn_, a.bn_, m.bn_, bn_scratch()) == nullptr) {
    // An absent inverse (2 modulo 4) is an ordinary answer, so its entry must not linger in the
    // thread's error queue.
    ERR_clear_error();
    return std::nullopt;
  }
  return out;
}

} // namespace folvex_platform::crypto
