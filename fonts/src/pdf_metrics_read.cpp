// Reading a font dictionary into Metrics.
#include <algorithm>
#include <cmath>

#include "folvex/fonts/pdf.h"
#include "glyph_names_table.h"
#include "pdf_metrics_internal.h"
#include "text_utf8.h"

namespace folvex_fonts::pdf {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Upper limit for CIDs and codes, and the value at which the /Differences counter stops.
constexpr std::uint32_t u32_max = 0xFFFFFFFFu;

// A number saturated to 0 .. 2^32 - 1 (NaN and negatives give 0, fractions are cut).
std::uint32_t saturate_u32(double v) {
  // The negated test also catches NaN, for which v > 0 is false; a plain v <= 0 would let it
  // through to the cast. Both range tests come first because casting a double outside the target's
  // range is undefined.
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return u32_max;
  return static_cast<std::uint32_t>(v);
}

// Changes A to Z only, whatever the locale, so the bytes of a multi-byte character pass through
// untouched.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Plain substring search without word bounds, so "semibold" is already hit by "bold".
bool contains_any(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return s.find(w) != std::string_view::npos; });
}

// The decoded data of an object that resolves to a stream, or none.
std::optional<folvex_cos::bytes::Buffer> stream_data(const Document& doc, const Object* object) {
  Resolved r = follow(doc, object);
  if (!r.object) return std::nullopt;
  const auto* stream = r.object->as_stream();
  if (!stream) return std::nullopt;
  // A stream that fails to decode within the limit gives none, which the callers treat like an
  // absent stream.
  auto data = stream->decoded_within(stream_limit);
  if (!data) return std::nullopt;
  return std::move(*data);
}

// The code-to-CID and codespace ranges of an embedded CMap; every other operator is ignored.
void read_embedded_cmap(Metrics& m, std::string_view data) {
  // CID entries go straight into m in the order they are read, while codespace ranges are gathered
  // first because they must be sorted before they are stored.
  Lexer lexer(data);
  std::vector<CodespaceRange> spaces;
  while (auto t = lexer.next()) {
    if (t->is_word("begincidchar")) {
      while (auto e = entry<2>(lexer, "endcidchar")) {
        const std::string* code = (*e)[0].hex();
        const auto cid = number((*e)[1]);
        // The cap is tested per entry instead of ending the loop, so the lexer still consumes the
        // rest of a full section and the next operator is read from the right place.
        if (m.cid_ranges.size() < max_cmap_entries && code && cid) {
          const std::uint32_t c = big_endian(*code);
          // A single code is stored as a range with equal ends: <0041> with CID 7 becomes {0x41,
          // 0x41, 7}.
          m.cid_ranges.push_back({c, c, *cid});
        }
      }
    } else if (t->is_word("begincidrange")) {
      while (auto e = entry<3>(lexer, "endcidrange")) {
        const std::string* low = (*e)[0].hex();
        const std::string* high = (*e)[1].hex();
        const auto cid = number((*e)[2]);
        if (m.cid_ranges.size() < max_cmap_entries && low && high && cid) {
          m.cid_ranges.push_back({big_endian(*low), big_endian(*high), *cid});
        }
      }
    } else if (t->is_word("begincodespacerange")) {
      while (auto e = entry<2>(lexer, "endcodespacerange")) {
        const std::string* low = (*e)[0].hex();
        const std::string* high = (*e)[1].hex();
        // One length is stored for both ends, so a pair whose ends differ in byte count is
        // dropped.
        if (low && high && low->size() == high->size() && spaces.size() < max_cmap_entries) {
          spaces.push_back({*low, low->size(), *high});
        }
      }
    }
  }
  // Ascending length puts the longest range last, where code_length_of looks for it; the stable
  // sort keeps ranges of equal length in their written order.
  std::stable_sort(spaces.begin(), spaces.end(),
                   [](const auto& a, const auto& b) { return a.length < b.length; });
  // Without a usable range the two-byte codes that read_metrics set beforehand stay in force.
  if (!spaces.empty()) m.codes.value = Codes::Ranges{std::move(spaces)};
}

// The /W array of a CID font.
void read_w(Metrics& m, const Document& doc, const Object* w_object) {
  // The second element tells the two entry forms apart: an array means "c [w ...]", otherwise it
  // is "first last w". So [10 [500 600] 20 30 700] gives CID 10 width 500, CID 11 width 600, and a
  // range 20 to 30 of width 700.
  Resolved w = follow(doc, w_object);
  const Array* w_array = w.object ? w.object->as_array() : nullptr;
  if (!w_array) return;
  const Array& arr = *w_array;
  std::size_t i = 0;
  while (i < arr.size()) {
    Resolved first_obj = follow(doc, &arr[i]);
    const auto first_num = number_of(first_obj.object);
    // Without a number here the entry borders are lost, so reading stops and the widths found so
    // far are kept.
    if (!first_num || i + 1 >= arr.size()) return;
    const std::uint32_t first = saturate_u32(*first_num);
    Resolved next = follow(doc, &arr[i + 1]);
    if (const Array* list = next.object ? next.object->as_array() : nullptr) {
      for (std::size_t k = 0; k < list->size(); ++k) {
        Resolved wk = follow(doc, &(*list)[k]);
        // An element that is not a number is skipped while k still counts it, so the widths after
        // it keep their CIDs.
        if (const auto width = number_of(wk.object)) {
          // CIDs wrap at 32 bits, like the code that writes them.
          m.cid_widths.insert_or_assign(first + static_cast<std::uint32_t>(k), *width);
        }
      }
      i += 2;
      continue;
    }
    const auto last = number_of(next.object);
    // A truncated last entry gives an empty Resolved, number_of turns that into none, and the
    // entry is dropped below.
    Resolved width_obj = i + 2 < arr.size() ? follow(doc, &arr[i + 2]) : Resolved{};
    const auto width = number_of(width_obj.object);
    if (last && width) m.width_ranges.push_back({first, saturate_u32(*last), *width});
    // Steps over the three elements even when the entry was dropped, to stay aligned with the next
    // one.
    i += 3;
  }
}

// The /W2 array of a CID font: "c [w1y vx vy ...]" and "first last w1y vx vy" entries.
void read_w2(Metrics& m, const Document& doc, const Object* w2_object) {
  // In the array form each group of three belongs to the next CID: 5 [-900 500 880 -800 500 870]
  // gives CID 5 {-900, 500, 880} and CID 6 {-800, 500, 870}. Both forms end up as ranges, single
  // CIDs with equal ends.
  Resolved w2 = follow(doc, w2_object);
  const Array* list = w2.object ? w2.object->as_array() : nullptr;
  if (!list) return;
  const Array& arr = *list;
  const auto num = [&](std::size_t i) {
    // An index past the end gives none, so the five-element form below can ask for all its parts
    // without checking the size. The temporary Resolved lives until the number has been copied
    // out.
    return i < arr.size() ? number_of(follow(doc, &arr[i]).object) : std::nullopt;
  };
  std::size_t i = 0;
  while (i + 1 < arr.size() && m.vertical_ranges.size() < max_cmap_entries) {
    const auto first = num(i);
    if (!first) return;
    const std::uint32_t c = saturate_u32(*first);
    Resolved next = follow(doc, &arr[i + 1]);
    if (const Array* group = next.object ? next.object->as_array() : nullptr) {
      // Testing k + 2 leaves out an incomplete group at the end of the list.
      for (std::size_t k = 0; k + 2 < group->size(); k += 3) {
        const auto w1y = number_of(follow(doc, &(*group)[k]).object);
        const auto vx = number_of(follow(doc, &(*group)[k + 1]).object);
        const auto vy = number_of(follow(doc, &(*group)[k + 2]).object);
        const std::uint32_t cid = c + static_cast<std::uint32_t>(k / 3);
        if (w1y && vx && vy) m.vertical_ranges.push_back({cid, cid, *w1y, *vx, *vy});
      }
      i += 2;
      continue;
    }
    const auto last = num(i + 1);
    const auto w1y = num(i + 2);
    const auto vx = num(i + 3);
    const auto vy = num(i + 4);
    if (last && w1y && vx && vy) {
      m.vertical_ranges.push_back({c, saturate_u32(*last), *w1y, *vx, *vy});
    }
    i += 5;
  }
}

// Whether the /Encoding of a Type0 font writes vertically: a predefined CMap whose name ends in
// "-V" (Identity-V among them), or an embedded CMap whose dictionary says /WMode 1.
bool vertical_encoding(const Document& doc, const Object* encoding) {
  Resolved enc = follow(doc, encoding);
  if (!enc.object) return false;
  // For a name the suffix alone decides; the /WMode test below is reached only by an embedded
  // CMap.
  if (const auto name = enc.object->as_name()) return name->ends_with("-V");
  const auto* stream = enc.object->as_stream();
  if (!stream) return false;
  const auto wmode = number_of(follow(doc, stream->dict.get("WMode")).object);
  return wmode && *wmode == 1;
}

// The descriptor's flags, angle, weight, ascent and descent.
void read_descriptor(Metrics& m, const Document& doc, const Dict& fd, bool type3) {
  // Flags, angle and weight can only switch italic and bold on. None of them clears what another
  // has set, and from_dict later adds the hints of the font name in the same way.
  if (const auto flags = number_of(follow(doc, fd.get("Flags")).object)) {
    const double f = *flags;
    // A value outside 32 bits counts as no flags, since casting it would be undefined.
    const std::uint32_t bits = (f >= 0 && f <= 4294967295.0) ? static_cast<std::uint32_t>(f) : 0;
    if (bits & 64) m.italic = true;
    if (bits & 262144) m.bold = true;
  }
  if (const auto angle = number_of(follow(doc, fd.get("ItalicAngle")).object)) {
    if (std::fabs(*angle) > 0.1) m.italic = true;
  }
  if (const auto weight = number_of(follow(doc, fd.get("FontWeight")).object)) {
    if (*weight >= 600) m.bold = true;
  }
  const auto ascent = number_of(follow(doc, fd.get("Ascent")).object);
  // A Type3 font without /Ascent keeps the value read_metrics took from its /FontBBox; other fonts
  // go on with 0 and so get the default.
  if (!type3 || ascent) {
    const double a = ascent.value_or(0.0) / 1000.0;
    // Values of 0.3 or less are taken as unusable: 718 gives 0.718, 2000 is cut to 1.5, and 250 or
    // a missing entry gives 0.9.
    m.ascent = a > 0.3 ? std::min(a, 1.5) : 0.9;
  }
  const auto descent = number_of(follow(doc, fd.get("Descent")).object);
  if (!type3 || descent) {
    const double d = descent.value_or(0.0) / 1000.0;
    // Mirrors the ascent with negative numbers: -207 gives -0.207, -900 is held at -0.6, and a
    // positive 210 falls back to -0.25.
    m.descent = d < -0.05 ? std::max(d, -0.6) : -0.25;
  }
}

// The text a base encoding gives a code, or 0.
char32_t base_text(BaseEncoding base, std::uint32_t code) {
  // Keeps the table indexes and the narrowing cast below within one byte.
  if (code > 255) return 0;
  switch (base) {
    case BaseEncoding::Standard:
      return tables::standard_encoding[code];
    case BaseEncoding::WinAnsi:
      return win_ansi_char(static_cast<std::uint8_t>(code));
    case BaseEncoding::MacRoman:
      if (code >= 0x20 && code <= 0x7E) return code;
      // The table starts at 0x80, hence the offset; 0x7F and the control codes fall through to 0.
      if (code >= 0x80) return tables::mac_roman_high[code - 0x80];
      return 0;
  }
  return 0;
}

// An absent name equals neither string, so it gives none just as an unknown name does, and the
// caller keeps the base it already has.
std::optional<BaseEncoding> base_by_name(std::optional<std::string_view> name) {
  if (name == "WinAnsiEncoding") return BaseEncoding::WinAnsi;
  if (name == "MacRomanEncoding") return BaseEncoding::MacRoman;
  return std::nullopt;
}

// The encoding map of a simple font: the base table, then /Differences.
void read_encoding(Metrics& m, const Document& doc, const Dict& font) {
  // /Encoding may be a name or a dictionary. A name only picks the base table, while a dictionary
  // may pick it through /BaseEncoding and then change single codes through /Differences.
  Resolved enc = follow(doc, font.get("Encoding"));
  const Dict* enc_dict = enc.object ? enc.object->as_dict() : nullptr;
  BaseEncoding base = BaseEncoding::Standard;
  if (enc.object) {
    if (auto b = base_by_name(enc.object->as_name())) base = *b;
    if (enc_dict) {
      const Object* be = enc_dict->get("BaseEncoding");  // counts only when written directly
      if (auto b = base_by_name(be ? be->as_name() : std::nullopt)) base = *b;
    }
  }
  auto& map = m.unicode.encoding_map;
  map.clear();
  for (std::uint32_t code = 0; code < 256; ++code) {
    // A code the base table leaves at 0 gets no entry at all, so a lookup misses it instead of
    // finding empty text.
    if (const char32_t c = base_text(base, code)) {
      std::string text;
      utf8::append(text, c);
      map.emplace(code, std::move(text));
    }
  }
  if (!enc_dict) return;
  Resolved diffs = follow(doc, enc_dict->get("Differences"));
  const Array* list = diffs.object ? diffs.object->as_array() : nullptr;
  if (!list) return;
  std::uint32_t code = 0;
  for (const Object& element : *list) {  // elements count only when written directly
    // An integer sets the code for the names that follow, and each name moves it on by one: [65 /B
    // /C] maps 65 to B and 66 to C. The clamp comes before the cast so that a negative or huge
    // integer cannot wrap.
    if (element.kind() == Object::Kind::Integer) {
      code = static_cast<std::uint32_t>(
          std::clamp<std::int64_t>(std::get<std::int64_t>(element.value()), 0, u32_max));
    } else if (const auto name = element.as_name()) {
      if (const auto c = glyph_unicode(*name)) {
        std::string text;
        utf8::append(text, *c);
        map.insert_or_assign(code, std::move(text));
      } else {
        // A name without a known character removes the base entry, because the code no longer
        // paints the glyph which that text belongs to.
        map.erase(code);
      }
      // Stays at the top value; wrapping to 0 would let further names overwrite the low codes.
      if (code != u32_max) ++code;
    }
  }
}

}  // namespace

// Null goes in and comes out as an empty Resolved, so the result of a dictionary lookup can be
// passed on unchecked. Only one step is taken: a reference that cannot be loaded also leaves
// object null.
Resolved follow(const Document& doc, const Object* object) {
  if (!object) return {};
  if (object->kind() != Object::Kind::Reference) return {nullptr, object};
  Resolved r;
  r.owner = doc.resolve(*object);
  r.object = r.owner.get();
  return r;
}

// Does not follow references itself; pass it the object that follow returned, or a reference will
// read as none.
std::optional<double> number_of(const Object* object) {
  if (!object) return std::nullopt;
  if (object->kind() != Object::Kind::Integer && object->kind() != Object::Kind::Real) {
    return std::nullopt;
  }
  return object->as_f64();
}

// Accepts a stream as well, using its dictionary. Moving the owner into Entries leaves the loaded
// object in place, so d stays valid.
std::optional<Entries> dict(const Document& doc, const Object* object) {
  Resolved r = follow(doc, object);
  if (!r.object) return std::nullopt;
  const Dict* d = r.object->dict_or_stream_dict();
  if (!d) return std::nullopt;
  return Entries{std::move(r.owner), d};
}

// An element that is not a number becomes 0 instead of being left out, because positions matter:
// in /Widths the index is the code less FirstChar. Anything but an array gives an empty list.
std::vector<double> nums(const Document& doc, const Object* object) {
  Resolved r = follow(doc, object);
  const Array* arr = r.object ? r.object->as_array() : nullptr;
  if (!arr) return {};
  std::vector<double> out;
  out.reserve(arr->size());
  for (const Object& element : *arr) {
    out.push_back(number_of(follow(doc, &element).object).value_or(0.0));
  }
  return out;
}

// Starts from fallback() and overwrites what the dictionary supplies, so an entry that is missing
// or unreadable leaves a usable default.
Metrics Metrics::read_metrics(const Document& doc, const Dict& font) {
  Metrics m = fallback();
  // 255 stands for no class; only a simple, non-Type3 font without /Widths gets one of 0 to 3
  // further down.
  m.standard_class = 255;
  m.unicode = Unicode{};  // a composite font has no encoding map; a simple font builds its own

  const Object* subtype_obj = font.get("Subtype");  // counts only when written directly
  const std::string_view subtype =
      subtype_obj && subtype_obj->as_name() ? *subtype_obj->as_name() : std::string_view("Type1");
  const bool type3 = subtype == "Type3";

  std::optional<Entries> descriptor;
  if (subtype == "Type0") {
    m.composite = true;
    m.default_width = 1000.0;
    // Must precede the CMap reading, which replaces it when the CMap has codespace ranges.
    m.codes.value = Codes::TwoByte{};
    if (auto data = stream_data(doc, font.get("Encoding"))) {
      read_embedded_cmap(
          m, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    }
    Resolved fonts = follow(doc, font.get("DescendantFonts"));
    const Array* list = fonts.object ? fonts.object->as_array() : nullptr;
    // Without a descendant there are no widths or descriptor to read, so the font keeps the
    // default width of 1000 and its code ranges.
    if (!list || list->empty()) return m;
    std::optional<Entries> descendant = dict(doc, &list->front());
    if (!descendant) return m;
    if (const auto dw = number_of(follow(doc, (*descendant)->get("DW")).object)) {
      m.default_width = *dw;
    }
    read_w(m, doc, (*descendant)->get("W"));
    m.wmode = vertical_encoding(doc, font.get("Encoding")) ? 1 : 0;
    const std::vector<double> dw2 = nums(doc, (*descendant)->get("DW2"));
    // Exactly two elements are needed: [880 -1000] sets vy to 880 and w1y to -1000. Any other
    // count leaves the defaults of Metrics.
    if (dw2.size() == 2) {
      m.dw2_vy = dw2[0];
      m.dw2_w1y = dw2[1];
    }
    read_w2(m, doc, (*descendant)->get("W2"));
    descriptor = dict(doc, (*descendant)->get("FontDescriptor"));
  } else {
    if (const auto fc = number_of(follow(doc, font.get("FirstChar")).object)) {
      m.first_char = saturate_u32(*fc);
    }
    m.widths = nums(doc, font.get("Widths"));
    descriptor = dict(doc, font.get("FontDescriptor"));
    // Replaces the 500 of fallback(), as a simple font without /MissingWidth has a missing width
    // of 0.
    m.default_width = 0.0;
    if (descriptor) {
      if (const auto mw = number_of(follow(doc, (*descriptor)->get("MissingWidth")).object)) {
        m.default_width = *mw;
      }
    }
  }

  if (type3) {
    const std::vector<double> matrix = nums(doc, font.get("FontMatrix"));
    if (matrix.size() == 6) {
      m.scale = matrix[0];
      const std::vector<double> box = nums(doc, font.get("FontBBox"));
      const double d = matrix[3];
      // With d at 0 the box would have no height, so the fallback ascent and descent stay.
      if (box.size() == 4 && d != 0) {
        // The box is in glyph space and d scales it: a top of 800 and a bottom of -200 with d
        // 0.001 give 0.8 and -0.2. The limits keep some height when the box is empty or all zeros.
        m.ascent = std::max(d * box[3], 0.5);
        m.descent = std::min(d * box[1], -0.1);
      }
    }
  } else if (!m.composite && m.widths.empty()) {
    const Object* bf = font.get("BaseFont");
    // A missing name becomes empty, matches none of the words and ends in class 0.
    const std::string name = ascii_lower(bf && bf->as_name() ? *bf->as_name() : std::string_view());
    if (name.find("courier") != std::string::npos) {
      m.standard_class = 2;
    } else if (name.find("times") != std::string::npos) {
      m.standard_class = 1;
    } else if (contains_any(name, {"symbol", "dingbats"})) {
      m.standard_class = 3;
    } else {
      m.standard_class = 0;
    }
  }

  // Runs after the Type3 box so that an explicit /Ascent or /Descent overrides it.
  if (descriptor) read_descriptor(m, doc, **descriptor, type3);
  return m;
}

// Adds to read_metrics what depends on the font's name and text maps. The code length can be taken
// only after read_metrics has settled the codes.
Metrics Metrics::from_dict(const Document& doc, const Dict& font) {
  Metrics m = read_metrics(doc, font);

  const Object* subtype_obj = font.get("Subtype");
  const bool type3 = subtype_obj && subtype_obj->as_name() == std::string_view("Type3");
  std::string_view name;
  // Declared outside the branch so that the dictionary holding the name stays loaded until the
  // name is converted below.
  std::optional<Entries> type3_descriptor;
  if (const Object* bf = font.get("BaseFont"); bf && bf->as_name()) {
    name = *bf->as_name();
  } else if (type3) {
    type3_descriptor = dict(doc, font.get("FontDescriptor"));
    const Object* fn = type3_descriptor ? (*type3_descriptor)->get("FontName") : nullptr;
    if (fn && fn->as_name()) name = *fn->as_name();
  }
  m.base_font = utf8::lossy(name);
  const std::string& n = m.base_font;
  // The size test comes first because it guards n[6], and it asks for at least one character after
  // the plus: "ABCDEF+X" passes, "ABCDEF+" does not.
  m.subset = n.size() >= 8 && n[6] == '+' &&
             std::all_of(n.begin(), n.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });

  std::string style = ascii_lower(n);
  // The tag goes before the style search, or its random letters could count as a style:
  // "DEMIAB+Arial" would turn bold.
  if (const std::size_t plus = style.find('+'); plus != std::string::npos) {
    style.erase(0, plus + 1);
  }
  if (contains_any(style, {"bold", "black", "heavy", "semibold", "demi"})) m.bold = true;
  if (contains_any(style, {"italic", "oblique", "slanted"})) m.italic = true;

  m.code_length = code_length_of(m.codes);

  if (!m.composite) read_encoding(m, doc, font);

  if (auto data = stream_data(doc, font.get("ToUnicode"))) {
    read_to_unicode(m.unicode,
                    std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  }
  return m;
}

// Plain ASCII text with Helvetica's name. read_metrics builds on it too, so a default changed here
// also reaches fonts whose dictionary lacks that entry.
Metrics Metrics::fallback() {
  Metrics m;
  for (std::uint32_t c = 32; c <= 126; ++c) {
    m.unicode.encoding_map.emplace(c, std::string(1, static_cast<char>(c)));
  }
  m.default_width = 500.0;
  m.scale = 0.001;
  m.ascent = 0.9;
  m.descent = -0.25;
  m.code_length = 1;
  m.standard_class = 0;
  m.base_font = "Helvetica";
  return m;
}

}  // namespace folvex_fonts::pdf
