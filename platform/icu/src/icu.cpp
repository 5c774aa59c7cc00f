/*
 * Wraps ICU's C interface behind std::expected results and owned handles. The bidi path turns code
 * points into UTF-16, lets ICU resolve the levels, then walks the paragraphs and translates each
 * visual run back into code point positions. Case mapping and SASLprep share another pattern: call
 * with a guessed buffer, repeat once with the length ICU reported if that was too small, then trim
 * to the real length. ICU functions do nothing when their error code already holds a failure, so
 * it is cleared before a repeat.
 */
#include "folvex/platform/icu.h"

#include <memory>

#include <unicode/ubidi.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace folvex_platform::icu {
namespace {

// Ties the ICU handle to a unique_ptr, so that an early return on error still closes it; the two
// closers below do the same.
struct BidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};
using BidiPtr = std::unique_ptr<UBiDi, BidiCloser>;

struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};
using CaseMapPtr = std::unique_ptr<UCaseMap, CaseMapCloser>;

struct StringPrepCloser {
  void operator()(UStringPrepProfile* p) const { usprep_close(p); }
};
using StringPrepPtr = std::unique_ptr<UStringPrepProfile, StringPrepCloser>;

IcuError error_of(UErrorCode code) { return IcuError{u_errorName(code)}; }

// UTF-16 form of the code points, and for every UTF-16 index the code point it belongs to
// (one extra entry for the end).
struct Utf16Text {
  std::u16string units;
  // For U+0041 U+1F600 U+0042 the units are 0041 D83D DE00 0042 and this holds 0, 1, 1, 2, 3. The
  // extra last entry lets a run that ends with the text look up its limit like any other.
  std::vector<std::size_t> code_point_of;
};

Utf16Text to_utf16(std::span<const char32_t> text) {
  Utf16Text out;
  out.units.reserve(text.size());
  out.code_point_of.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // One element is replaced by one element, so positions still match the caller's span.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      // U+1F600 gives v = 0xF600: its upper bits 0x3D make D83D and its lower ten bits 0x200 make
      // DE00.
      const char32_t v = c - 0x10000;
      out.units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
      out.code_point_of.push_back(i);
      out.code_point_of.push_back(i);
    } else {
      out.units.push_back(static_cast<char16_t>(c));
      out.code_point_of.push_back(i);
    }
  }
  out.code_point_of.push_back(text.size());
  return out;
}

}  // namespace

std::expected<std::vector<BidiRun>, IcuError> bidi_visual_runs(std::span<const char32_t> text,
                                                               bool rtl_base) {
  std::vector<BidiRun> runs;
  if (text.empty()) return runs;
  // Up to two units per code point; check before converting.
  if (text.size() > max_text_units / 2) return std::unexpected(IcuError{"text too long"});
  const Utf16Text u16 = to_utf16(text);
  const auto length = static_cast<int32_t>(u16.units.size());

  UErrorCode err = U_ZERO_ERROR;
  // para holds the whole text's levels; line is set to one paragraph after another and refers to
  // para's data. ubidi_setPara keeps a pointer to the text, not a copy, so u16 must outlive both.
  BidiPtr para(ubidi_openSized(length, 0, &err));
  BidiPtr line(ubidi_openSized(length, 0, &err));
  if (U_FAILURE(err) || !para || !line) return std::unexpected(error_of(err));
  ubidi_setPara(para.get(), reinterpret_cast<const UChar*>(u16.units.data()), length,
                rtl_base ? 1 : 0, nullptr, &err);
  if (U_FAILURE(err)) return std::unexpected(error_of(err));

  const int32_t paragraphs = ubidi_countParagraphs(para.get());
  for (int32_t p = 0; p < paragraphs; ++p) {
    int32_t para_start = 0;
    int32_t para_limit = 0;
    ubidi_getParagraphByIndex(para.get(), p, &para_start, &para_limit, nullptr, &err);
    if (U_FAILURE(err)) return std::unexpected(error_of(err));
    ubidi_setLine(para.get(), para_start, para_limit, line.get(), &err);
    const int32_t count = ubidi_countRuns(line.get(), &err);
    if (U_FAILURE(err)) return std::unexpected(error_of(err));
    // Joining stops at this mark: runs of different paragraphs stay apart even when their levels
    // and positions would fit.
    const std::size_t first_of_paragraph = runs.size();
    for (int32_t r = 0; r < count; ++r) {
      int32_t logical_start = 0;
      int32_t run_length = 0;
      ubidi_getVisualRun(line.get(), r, &logical_start, &run_length);
      const UBiDiLevel level = ubidi_getLevelAt(line.get(), logical_start);
      // ICU counts positions within the line from para_start. With para_start 4, logical_start 2
      // and run_length 3, the units looked up are 6 and 9.
      const std::size_t begin =
          u16.code_point_of[static_cast<std::size_t>(para_start + logical_start)];
      const std::size_t end =
          u16.code_point_of[static_cast<std::size_t>(para_start + logical_start + run_length)];
      BidiRun run{begin, end - begin, level};
      // ICU may cut one level into several runs (trailing white space); join them so that every
      // run is maximal. Visual neighbours of one level are logical neighbours too.
      if (runs.size() > first_of_paragraph && runs.back().level == level) {
        BidiRun& prev = runs.back();
        // On an even level the next visual run follows in the text: 0 to 5 and 5 to 7 become start
        // 0, length 7.
        if ((level % 2 == 0) && prev.start + prev.length == run.start) {
          prev.length += run.length;
          continue;
        }
        // On an odd level display order runs against the text, so the next visual run comes
        // earlier: 5 to 7 and then 2 to 5 become start 2, length 5.
        if ((level % 2 == 1) && run.start + run.length == prev.start) {
          prev.start = run.start;
          prev.length += run.length;
          continue;
        }
      }
      if (run.length > 0) runs.push_back(run);
    }
  }
  return runs;
}

namespace {

using CaseMapFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// The first call assumes the result is no longer than the input. U+0149 takes 2 bytes but its
// upper-case form, U+02BC U+004E, takes 3: that call overflows, returns n = 3, and the second gets
// exactly 3 bytes.
std::expected<std::string, IcuError> map_case(std::string_view utf8, CaseMapFn fn) {
  if (utf8.empty()) return std::string();
  if (utf8.size() > max_text_units) return std::unexpected(IcuError{"text too long"});
  UErrorCode err = U_ZERO_ERROR;
  // The empty locale id is the root locale: the language-independent mapping.
  CaseMapPtr map(ucasemap_open("", U_FOLD_CASE_DEFAULT, &err));
  if (U_FAILURE(err) || !map) return std::unexpected(error_of(err));
  const auto src_len = static_cast<int32_t>(utf8.size());
  std::string out(utf8.size(), '\0');
  int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), utf8.data(), src_len, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    err = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(n), '\0');
    n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), utf8.data(), src_len, &err);
  }
  // An exact fit leaves no room for a closing NUL. That is only a warning, and harmless here
  // because n gives the length.
  if (err == U_STRING_NOT_TERMINATED_WARNING) err = U_ZERO_ERROR;
  if (U_FAILURE(err) || n < 0) return std::unexpected(error_of(err));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

std::expected<std::string, IcuError> to_lower(std::string_view utf8) {
  return map_case(utf8, ucasemap_utf8ToLower);
}

std::expected<std::string, IcuError> to_upper(std::string_view utf8) {
  return map_case(utf8, ucasemap_utf8ToUpper);
}

bool is_white_space(char32_t c) {
  // The range test comes before the cast, as large char32_t values would turn negative in UChar32.
  return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Goes from UTF-8 to UTF-16, through the profile and back, because usprep works on UTF-16.
// Ill-formed UTF-8 already fails in the first conversion.
std::expected<std::string, IcuError> saslprep(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  // UTF-16 never needs more units than UTF-8 has bytes; SASLprep's mappings can grow a text,
  // which the second pass below sizes exactly.
  if (utf8.size() > max_text_units / 4) return std::unexpected(IcuError{"text too long"});
  UErrorCode err = U_ZERO_ERROR;
  std::u16string source(utf8.size(), u'\0');
  int32_t source_len = 0;
  u_strFromUTF8(reinterpret_cast<UChar*>(source.data()), static_cast<int32_t>(source.size()),
                &source_len, utf8.data(), static_cast<int32_t>(utf8.size()), &err);
  if (U_FAILURE(err)) return std::unexpected(error_of(err));
  source.resize(static_cast<std::size_t>(source_len));

  StringPrepPtr profile(usprep_openByType(USPREP_RFC4013_SASLPREP, &err));
  if (U_FAILURE(err) || !profile) return std::unexpected(error_of(err));
  std::u16string prepared(source.size() * 2 + 16, u'\0');
  // Captures by reference, so the second call sees the enlarged buffer and the cleared error code.
  auto prepare = [&] {
    return usprep_prepare(profile.get(), reinterpret_cast<const UChar*>(source.data()),
                          source_len, reinterpret_cast<UChar*>(prepared.data()),
                          static_cast<int32_t>(prepared.size()), USPREP_DEFAULT, nullptr, &err);
  };
  int32_t n = prepare();
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    err = U_ZERO_ERROR;
    prepared.assign(static_cast<std::size_t>(n), u'\0');
    n = prepare();
  }
  if (err == U_STRING_NOT_TERMINATED_WARNING) err = U_ZERO_ERROR;
  if (U_FAILURE(err) || n < 0) return std::unexpected(error_of(err));
  prepared.resize(static_cast<std::size_t>(n));
  // The profile maps some characters to nothing: a lone soft hyphen (U+00AD) gives an empty text,
  // which counts as success.
  if (prepared.empty()) return std::string();

  // Three bytes a unit are enough without a second pass: a single unit needs at most 3, and a
  // surrogate pair needs 4 for its two units.
  std::string out(prepared.size() * 3, '\0');
  int32_t out_len = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len,
              reinterpret_cast<const UChar*>(prepared.data()), static_cast<int32_t>(prepared.size()),
              &err);
  if (err == U_STRING_NOT_TERMINATED_WARNING) err = U_ZERO_ERROR;
  if (U_FAILURE(err)) return std::unexpected(error_of(err));
  out.resize(static_cast<std::size_t>(out_len));
  return out;
}

}  // namespace folvex_platform::icu
