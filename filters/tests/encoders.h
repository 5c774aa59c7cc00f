#pragma once
// Small encoders for the filter tests: the inverse of each decoder, written independently of it
// so that outside tools (qpdf) can check both sides. Plus a writer of tiny PDF files.
#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/filters/filters.h"

namespace folvex_filters::testing {

inline Buffer bytes(std::string_view s) { return Buffer(s.begin(), s.end()); }
inline std::string text(const Buffer& b) { return std::string(b.begin(), b.end()); }

// Deterministic pseudo-random bytes (xorshift), for inputs that do not compress to nothing.
inline Buffer noise(std::size_t n, std::uint64_t seed = 0x9E3779B97F4A7C15ull) {
  Buffer out(n);
  for (auto& b : out) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    b = static_cast<std::uint8_t>(seed >> 32);
  }
  return out;
}

// Text that repeats itself a lot, as page content does.
inline Buffer content_like(std::size_t n) {
  std::string s;
  for (unsigned i = 0; s.size() < n; ++i) {
    s += fmt::format("BT /F1 {} Tf {} {} Td (Line {} of the page) Tj ET\n", 9 + i % 5, 72 + i % 37,
                     700 - i % 600, i);
  }
  s.resize(n);
  return bytes(s);
}

// Writes codes of a given width most significant bit first.
class BitWriter {
 public:
  void put(unsigned code, unsigned width) {
    for (unsigned k = width; k-- > 0;) {
      acc_ = static_cast<std::uint8_t>(acc_ << 1 | ((code >> k) & 1));
      if (++count_ == 8) {
        out_.push_back(acc_);
        acc_ = 0;
        count_ = 0;
      }
    }
  }
  Buffer finish() {
    if (count_ != 0) out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - count_)));
    count_ = 0;
    acc_ = 0;
    return out_;
  }

 private:
  Buffer out_;
  std::uint8_t acc_ = 0;
  unsigned count_ = 0;
};

// LZW as PDF writers produce it: a clear code first, a clear code whenever the table fills
// (unless `clear_when_full` is false: then the full table is kept), and an end-of-data code.
inline Buffer lzw_encode(const Buffer& data, int early_change, bool clear_when_full = true,
                         bool end_code = true) {
  const unsigned early = early_change != 0 ? 1 : 0;
  BitWriter w;
  std::map<std::string, unsigned> table;
  unsigned next = 258;
  auto reset = [&] {
    table.clear();
    for (unsigned c = 0; c < 256; ++c) table[std::string(1, static_cast<char>(c))] = c;
    next = 258;
  };
  // The decoder learns each entry one code later than the encoder makes it.
  auto width = [&] {
    const unsigned n = (next == 258 ? 258 : next - 1) + early;
    return n < 512 ? 9u : n < 1024 ? 10u : n < 2048 ? 11u : 12u;
  };
  reset();
  w.put(256, 9);
  std::string current;
  for (std::uint8_t b : data) {
    std::string longer = current + static_cast<char>(b);
    if (table.contains(longer)) {
      current = std::move(longer);
      continue;
    }
    w.put(table[current], width());
    if (next < 4096) {
      table[longer] = next++;
    }
    if (clear_when_full && next == 4096 - early) {
      w.put(256, width());
      reset();
    }
    current = std::string(1, static_cast<char>(b));
  }
  if (!current.empty()) {
    w.put(table[current], width());
    if (next < 4096) ++next;  // the decoder adds an entry for this code too
  }
  if (end_code) w.put(257, width());
  return w.finish();
}

inline Buffer hex_encode(const Buffer& data) {
  std::string s;
  for (std::size_t i = 0; i < data.size(); ++i) {
    s += fmt::format("{:02X}", data[i]);
    if (i % 32 == 31) s += '\n';
  }
  s += '>';
  return bytes(s);
}

// Without the optional "<~" opening, as PDF writers do (qpdf does not accept it).
inline Buffer ascii85_encode(const Buffer& data) {
  std::string s;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    const std::size_t n = std::min<std::size_t>(4, data.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? data[i + k] : 0);
    if (n == 4 && v == 0) {
      s += 'z';
      continue;
    }
    char digits[5];
    for (int k = 4; k >= 0; --k) {
      digits[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    s.append(digits, n + 1);
    if (i % 64 == 60) s += '\n';
  }
  s += "~>";
  return bytes(s);
}

inline Buffer run_length_encode(const Buffer& data) {
  Buffer out;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t run = 1;
    while (i + run < data.size() && run < 128 && data[i + run] == data[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    std::size_t lit = 0;
    while (i + lit < data.size() && lit < 128 &&
           !(i + lit + 1 < data.size() && data[i + lit] == data[i + lit + 1])) {
      ++lit;
    }
    if (lit == 0) lit = 1;
    out.push_back(static_cast<std::uint8_t>(lit - 1));
    out.insert(out.end(), data.begin() + i, data.begin() + i + lit);
    i += lit;
  }
  out.push_back(128);
  return out;
}

// Subtracts from each sample the one `colors` places before it (the TIFF predictor's inverse).
inline Buffer tiff_encode(Buffer data, unsigned colors, unsigned bits, std::size_t columns) {
  const std::size_t row_bytes = (columns * colors * bits + 7) / 8;
  const unsigned mask = bits == 16 ? 0xFFFF : (1u << bits) - 1;
  for (std::size_t start = 0; start < data.size(); start += row_bytes) {
    // A short last row holds as many whole samples as its bytes allow.
    const std::size_t n = std::min(row_bytes, data.size() - start);
    const std::size_t samples = std::min(columns * colors, n * 8 / bits);
    std::uint8_t* row = data.data() + start;
    auto get = [&](std::size_t k) -> unsigned {
      if (bits == 16) return row[2 * k] << 8 | row[2 * k + 1];
      if (bits == 8) return row[k];
      const std::size_t bit = k * bits;
      return (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
    };
    auto set = [&](std::size_t k, unsigned v) {
      if (bits == 16) {
        row[2 * k] = static_cast<std::uint8_t>(v >> 8);
        row[2 * k + 1] = static_cast<std::uint8_t>(v);
      } else if (bits == 8) {
        row[k] = static_cast<std::uint8_t>(v);
      } else {
        const std::size_t bit = k * bits;
        const unsigned shift = 8 - bits - bit % 8;
        row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~(mask << shift)) | (v << shift));
      }
    };
    for (std::size_t k = samples; k-- > colors;) set(k, (get(k) - get(k - colors)) & mask);
  }
  return data;
}

// PNG row filtering; row r uses filter type types[r % types.size()].
inline Buffer png_encode(const Buffer& data, std::size_t row_bytes, std::size_t bpp,
                         const std::vector<std::uint8_t>& types) {
  Buffer out;
  Buffer above(row_bytes, 0);
  for (std::size_t start = 0, r = 0; start < data.size(); start += row_bytes, ++r) {
    const std::size_t n = std::min(row_bytes, data.size() - start);
    const std::uint8_t* row = data.data() + start;
    const std::uint8_t type = types[r % types.size()];
    out.push_back(type);
    for (std::size_t i = 0; i < n; ++i) {
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = above[i];
      const int c = i >= bpp ? above[i - bpp] : 0;
      int pred = 0;
      switch (type) {
        case 1:
          pred = a;
          break;
        case 2:
          pred = b;
          break;
        case 3:
          pred = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          break;
      }
      out.push_back(static_cast<std::uint8_t>(row[i] - pred));
    }
    std::copy(row, row + n, above.begin());
  }
  return out;
}

// A PDF file with an empty page tree and the given streams as objects 3, 4, ...; each entry is
// (dictionary entries without /Length, raw stream bytes).
inline std::string tiny_pdf(const std::vector<std::pair<std::string, Buffer>>& streams) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  offsets.push_back(out.size());
  out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  offsets.push_back(out.size());
  out += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  for (std::size_t i = 0; i < streams.size(); ++i) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n<< {} /Length {} >>\nstream\n", i + 3, streams[i].first,
                       streams[i].second.size());
    out.append(streams[i].second.begin(), streams[i].second.end());
    out += "\nendstream\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  for (std::size_t off : offsets) out += fmt::format("{:010} 00000 n \n", off);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     offsets.size() + 1, xref);
  return out;
}

}  // namespace folvex_filters::testing
