// Making, checking, reading and writing scales.
#include <gtest/gtest.h>

#include "folvex/measure/scale.h"
#include "support.h"

namespace folvex_measure_tests {
namespace {

using folvex_cos::object::Object;
using folvex_measure::Scale;

// Covers making a scale from one factor, validating it, calibrating it from two points, and
// reading and writing it as a measure dictionary. Most tests are tables of one small change and
// the message it must cause, with this helper reducing a result to ok or that message. The last
// test closes the circle by writing scales and reading them back as equal values.
std::string error_of(const std::expected<Scale, folvex_measure::MeasureError> &result) {
  return result ? std::string("ok") : result.error().message();
}

TEST(Scale, MakeFillsLabelsRatioAndFactors) {
  const auto scale = Scale::make("in", 2, 1.0 / 72);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->unit, "in");
  EXPECT_EQ(scale->area_unit, "in^2");
  // The ratio prints enough digits to give back the same factor.
  EXPECT_EQ(scale->ratio, "1 pt = 0.013888888888888888 in");
  EXPECT_EQ(scale->x_factor, 1.0 / 72);
  EXPECT_EQ(scale->y_factor, 1.0 / 72);
  // The conversion sits in the x and y factors, so the other two stay neutral.
  EXPECT_EQ(scale->distance_factor, 1);
  EXPECT_EQ(scale->area_factor, 1);
  // The smallest and largest factors are written out in plain decimals, without an exponent.
  EXPECT_EQ(Scale::make("m", 0, 1e-12)->ratio, "1 pt = 0.000000000001 m");
  EXPECT_EQ(Scale::make("m", 0, 1e12)->ratio, "1 pt = 1000000000000 m");
  EXPECT_EQ(Scale::make("ft", 3, 2.5)->ratio, "1 pt = 2.5 ft");
}

TEST(Scale, ValidationTable) {
  // The longest label that is accepted, and one character more.
  const std::string label24(24, 'u');
  const std::string label25(25, 'u');
  struct Case {
    std::string name;
    // Changes a single field of a valid scale, so the message can be traced to that field.
    std::function<void(Scale &)> change;
    std::string expected;
  };
  // Both ends of the limits are covered. Unit labels must hold something visible, so blanks alone
  // are refused, no-break spaces included. The ratio is laxer and may be empty, but it takes no
  // line feed and no more than 256 characters.
  const std::vector<Case> cases = {
      {"unchanged", [](Scale &) {}, "ok"},
      {"factor too small", [](Scale &s) { s.x_factor = 1e-13; }, "scale factors must be finite and between 1e-12 and 1e12"},
      {"factor too large", [](Scale &s) { s.area_factor = 2e12; }, "scale factors must be finite and between 1e-12 and 1e12"},
      {"factor NaN", [](Scale &s) { s.distance_factor = NAN; }, "scale factors must be finite and between 1e-12 and 1e12"},
      {"precision 7", [](Scale &s) { s.precision = 7; }, "precision must be between 0 and 6 decimal places"},
      {"label of 24", [&](Scale &s) { s.unit = label24; }, "ok"},
      {"label of 25", [&](Scale &s) { s.unit = label25; }, "unit labels must be 1 to 24 printable characters"},
      {"24 characters of two bytes", [](Scale &s) {
         // 24 characters in 48 bytes: the limit counts characters, not bytes.
         s.unit.clear();
         for (int i = 0; i < 24; ++i)
           s.unit += "\xc3\xa9";
       }, "ok"},
      {"only spaces", [](Scale &s) { s.unit = "   "; }, "unit labels must be 1 to 24 printable characters"},
      {"no-break spaces", [](Scale &s) { s.area_unit = "\xc2\xa0"; }, "unit labels must be 1 to 24 printable characters"},
      {"tab", [](Scale &s) { s.unit = "i\tn"; }, "unit labels must be 1 to 24 printable characters"},
      {"C1 control", [](Scale &s) { s.unit = "i\xc2\x85n"; }, "unit labels must be 1 to 24 printable characters"},
      {"empty", [](Scale &s) { s.area_unit = ""; }, "unit labels must be 1 to 24 printable characters"},
      {"ratio of 256", [](Scale &s) { s.ratio = std::string(256, 'r'); }, "ok"},
      {"ratio of 257", [](Scale &s) { s.ratio = std::string(257, 'r'); }, "invalid scale ratio"},
      {"ratio with a line feed", [](Scale &s) { s.ratio = "1\n2"; }, "invalid scale ratio"},
      {"empty ratio", [](Scale &s) { s.ratio = ""; }, "ok"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so changes do not add up.
    Scale scale = *Scale::make("in", 2, 1.0 / 72);
    c.change(scale);
    const auto checked = scale.validate();
    EXPECT_EQ(checked ? std::string("ok") : checked.error().message(), c.expected);
  }
}

TEST(Scale, Calibration) {
  // The points are 50 apart (30, 40, 50), so a real length of 10 gives 10/50 = 0.2 per point.
  const auto scale = Scale::calibrate({0, 0}, {30, 40}, 10, "cm", 1);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->x_factor, 0.2);
  EXPECT_EQ(scale->unit, "cm");
  EXPECT_EQ(scale->precision, 1);
  // Points that differ by 0.0000005 count as the same point, so distinct means more than merely
  // unequal.
  EXPECT_EQ(error_of(Scale::calibrate({0, 0}, {0.0000005, 0}, 1, "in", 2)),
            "calibration needs two distinct points");
  EXPECT_EQ(error_of(Scale::calibrate({0, 0}, {1, 0}, 0, "in", 2)),
            "calibration distance must be finite and positive");
  EXPECT_EQ(error_of(Scale::calibrate({0, 0}, {1, 0}, INFINITY, "in", 2)),
            "calibration distance must be finite and positive");
  // The points go through the same coordinate limit as measurements, and that message comes back.
  EXPECT_EQ(error_of(Scale::calibrate({0, 0}, {2e9, 0}, 1, "in", 2)),
            folvex_measure::geometry_message);
  // A positive subnormal distance passes the distance check (and then fails the factor range).
  EXPECT_EQ(error_of(Scale::calibrate({0, 0}, {1, 0}, 5e-324, "in", 2)),
            "scale factors must be finite and between 1e-12 and 1e12");
}

// An array holding one number format, the form that the X, Y, D and A entries take.
std::string format(std::string_view label, std::string_view rest) {
  return "[<< /Type /NumberFormat /U (" + std::string(label) + ") " + std::string(rest) + " >>]";
}

TEST(Scale, ReadingMeasureDictionaries) {
  const auto doc = one_page("");
  // The three valid entries; a case replaces or drops one of them and keeps the others.
  const std::string x = "/X " + format("in", "/C 0.5 /D 100");
  const std::string d = "/D " + format("in", "/C 1");
  const std::string a = "/A " + format("sq in", "/C 1");
  struct Case {
    std::string name;
    std::string dict;
    std::string expected;
  };
  // A subtype is refused when it is a name other than RL; one that is not a name is ignored. The
  // empty label is put in both X and D, since a label that differed between them would stop at the
  // unit comparison first. A D of 20 is refused because it is no power of ten.
  const std::vector<Case> cases = {
      {"plain", "<< /Subtype /RL /R (1:36) " + x + " " + d + " " + a + " >>", "ok"},
      {"not rectilinear", "<< /Subtype /GEO " + x + " " + d + " " + a + " >>", "only rectilinear measurement scales are supported"},
      {"subtype not a name", "<< /Subtype 3 " + x + " " + d + " " + a + " >>", "ok"},
      {"no X", "<< " + d + " " + a + " >>", "measurement scale lacks a number format"},
      {"X not an array", "<< /X << /C 1 >> " + d + " " + a + " >>", "invalid measurement number format"},
      {"compound X", "<< /X [<< /U (ft) /C 1 >> << /U (in) /C 12 >>] " + d + " " + a + " >>", "compound measurement units are not supported yet"},
      {"X element not a dictionary", "<< /X [1] " + d + " " + a + " >>", "invalid number format dictionary"},
      {"fractional", "<< /X " + format("in", "/C 1 /F /T") + " " + d + " " + a + " >>", "fractional measurement formats are not supported yet"},
      {"D of 20", "<< /X [<< /U (in) /C 1 >>] /D " + format("in", "/C 1 /D 20") + " " + a + " >>", "unsupported measurement precision"},
      {"no factor", "<< /X " + format("in", "") + " " + d + " " + a + " >>", "missing conversion factor"},
      {"distance in feet", "<< " + x + " /D " + format("ft", "/C 1") + " " + a + " >>", "different coordinate and distance units are not supported yet"},
      {"Y without CYX", "<< " + x + " /Y " + format("in", "/C 1") + " " + d + " " + a + " >>", "Y scale requires CYX for lengths and areas"},
      {"empty label", "<< /X " + format("", "/C 1") + " /D " + format("", "/C 1") + " " + a + " >>", "unit labels must be 1 to 24 printable characters"},
      {"not a dictionary", "[1 2]", "invalid measure dictionary"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(Scale::read(doc, object_of(c.dict))), c.expected);
  }
}

TEST(Scale, PrecisionOfNumberFormats) {
  const auto doc = one_page("");
  struct Case {
    std::string rest;
    int precision;
  };
  // The precision is the number of zeros in D: 1000 gives 3 and 1 gives 0, and a real such as
  // 1000000.0 works too. /F /R forces 0 whatever D says. A missing D, a string or 2.5 falls back
  // to 2, and an F that is not a name is ignored.
  const std::vector<Case> cases = {
      {"/F /R /D 1000", 0}, {"/D 1000", 3},       {"/D 2.5", 2},      {"", 2},
      {"/D 1", 0},          {"/D 1000000.0", 6},  {"/F /D /D 10", 1}, {"/F 7 /D 100", 2},
      {"/D (x)", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rest);
    // The tested keys go into the distance format, while X has none, so the precision must come
    // from D.
    const std::string dict = "<< /X [<< /U (in) /C 1 >>] /D " + format("in", "/C 1 " + c.rest) +
                             " /A [<< /U (in^2) /C 1 >>] >>";
    const auto scale = Scale::read(doc, object_of(dict));
    ASSERT_TRUE(scale) << scale.error().message();
    EXPECT_EQ(scale->precision, c.precision);
  }
}

TEST(Scale, YFactorFromCyx) {
  const auto doc = one_page("");
  const auto scale = Scale::read(
      doc, object_of("<< /X [<< /U (in) /C 0.5 >>] /Y [<< /U (in) /C 0.25 >>] /CYX 2 "
                     "/D [<< /U (in) /C 1 >>] /A [<< /U (in^2) /C 1 >>] >>"));
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->x_factor, 0.5);
  // 0.25 times the CYX of 2. Ignoring CYX would leave 0.25, and dividing by it would give 0.125.
  EXPECT_EQ(scale->y_factor, 0.5);
}

TEST(Scale, WrittenDictionaryReadsBackEqual) {
  const auto doc = one_page("");
  // Three shapes of dictionary: ordinary decimals, no decimals, and different factors for x and y.
  Scale plain = *Scale::make("in", 2, 1.0 / 72);
  Scale whole = *Scale::make("m", 0, 0.0254);
  Scale stretched = *Scale::make("ft", 6, 3);
  stretched.y_factor = 1.5;
  // The accented letter shows that text outside ASCII survives the round trip.
  stretched.ratio = "1 in = 3 ft (\xc3\xa9)";
  for (const Scale &scale : {plain, whole, stretched}) {
    SCOPED_TRACE(scale.unit);
    const auto dict = scale.dictionary();
    ASSERT_TRUE(dict);
    // Y and CYX go together and are written just when the two factors differ; reading requires CYX
    // whenever Y is given.
    EXPECT_EQ(dict->contains("Y"), scale.y_factor != scale.x_factor);
    EXPECT_EQ(dict->contains("CYX"), scale.y_factor != scale.x_factor);
    const auto *x = dict->get("X")->as_array()->front().as_dict();
    // Whole numbers are marked by F alone and carry no D.
    EXPECT_EQ(x->name("F"), scale.precision == 0 ? "R" : "D");
    EXPECT_EQ(x->contains("D"), scale.precision > 0);
    // Stays a real even for a whole factor such as the 3 of the stretched scale.
    EXPECT_EQ(x->get("C")->kind(), Object::Kind::Real);
    const auto back = Scale::read(doc, Object(*dict));
    ASSERT_TRUE(back) << back.error().message();
    // Compares the entire scale, factors included, with no tolerance.
    EXPECT_EQ(*back, scale);
  }
  // Keys in the documented order.
  std::vector<std::string> keys;
  // The stretched scale is used because it also writes the optional Y and CYX.
  const auto written = stretched.dictionary();
  for (const auto &entry : written->iter())
    keys.push_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "R", "X", "Y", "CYX", "D", "A"}));
  Scale bad = plain;
  // Out of the 0 to 6 range: writing validates first and gives an error instead of a dictionary.
  bad.precision = 9;
  EXPECT_FALSE(bad.dictionary());
}

} // namespace
} // namespace folvex_measure_tests
