// Fresh identifiers and random bytes for edits.
#include <atomic>
#include <cstring>
#include <span>

#include <fmt/format.h>

#include "folvex/engine/edit_context.h"
#include "folvex/platform/crypto.h"

namespace folvex_engine {

namespace js {

void JsOutput::append(JsOutput other) {
  for (auto &a : other.alerts)
    alerts.push_back(std::move(a));
  for (auto &c : other.console)
    console.push_back(std::move(c));
  for (auto &r : other.requests)
    requests.push_back(std::move(r));
  for (auto &e : other.errors)
    errors.push_back(std::move(e));
  for (auto &n : other.notes)
    notes.push_back(std::move(n));
}

bool JsOutput::empty() const {
  return alerts.empty() && console.empty() && requests.empty() && errors.empty() && notes.empty();
}

} // namespace js

namespace {

constexpr std::uint64_t splitmix_increment = 0x9e3779b97f4a7c15ULL;

// The n-th output of the SplitMix64 stream that starts at seed.
std::uint64_t splitmix_at(std::uint64_t seed, std::uint64_t n) {
  std::uint64_t z = seed + n * splitmix_increment; // wrapping
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Fills out from the kernel's random source; false when it fails.
bool system_random(std::span<std::uint8_t> out) {
  return folvex_platform::crypto::random_bytes(out).has_value();
}

std::atomic<RandomSource> random_source{nullptr};

bool fresh_random(std::span<std::uint8_t> out) {
  const RandomSource source = random_source.load();
  return source ? source(out) : system_random(out);
}

// The draws at counter + 1 … counter + words of the seeded stream, little-endian.
void seeded_fill(std::uint64_t seed, std::uint64_t counter, std::span<std::uint8_t> out) {
  for (std::size_t w = 0; w * 8 < out.size(); ++w) {
    const std::uint64_t x = splitmix_at(seed, counter + 1 + w);
    for (std::size_t b = 0; b < 8 && w * 8 + b < out.size(); ++b)
      out[w * 8 + b] = static_cast<std::uint8_t>(x >> (8 * b));
  }
}

} // namespace

void set_random_source_for_testing(RandomSource source) { random_source.store(source); }

std::string uuid_v4_text(const std::array<std::uint8_t, 16> &bytes) {
  std::array<std::uint8_t, 16> b = bytes;
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40); // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80); // variant 10xx
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      out += '-';
    out += fmt::format("{:02x}", b[i]);
  }
  return out;
}

// Identifiers and random bytes come from the kernel's random source, so that they cannot be
// guessed from the clock or the document's counters. Only when that source fails are they drawn
// from the seeded SplitMix64 stream; either way the counter advances as a draw does, so that no
// two draws of one edit take the same stream positions.
folvex_annot::Meta EditCtx::meta() {
  std::array<std::uint8_t, 16> raw{};
  if (!fresh_random(raw)) {
    // The seeded identifier: x1 gives the first three groups, x2 the last two.
    const std::uint64_t x1 = splitmix_at(seed, counter + 1);
    const std::uint64_t x2 = splitmix_at(seed, counter + 2);
    const std::uint64_t high = (x1 & 0xffffffffffff0000ULL) | (x1 & 0x0fffULL);
    const std::uint64_t low = (((x2 >> 48) & 0x3fffULL) << 48) | (x2 & 0xffffffffffffULL);
    for (std::size_t i = 0; i < 8; ++i) {
      raw[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
      raw[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
  }
  counter += 2;
  return {uuid_v4_text(raw), date};
}

std::array<std::uint8_t, 32> EditCtx::entropy() {
  std::array<std::uint8_t, 32> out{};
  if (!fresh_random(out))
    seeded_fill(seed, counter, out);
  counter += 4;
  return out;
}

} // namespace folvex_engine
