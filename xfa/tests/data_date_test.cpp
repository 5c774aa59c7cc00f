// Dates between the data's ISO form and AFDate pictures, both ways, and the picture of a field's
// format action in a document the fixture writer made.
#include <gtest/gtest.h>

#include "folvex/xfa/data.h"

namespace xfa_date_tests {

using namespace folvex_xfa::data;

// Checks how a date picture is split into tokens, how iso_to_pattern shows an ISO date in a
// picture, and how pattern_to_iso reads typed text back. The last two run tables of cases, where
// text that is not understood comes back unchanged in the first direction and as nothing in the
// second.
TEST(XfaDates, Tokens) {
  const auto joined = [](std::string_view f) {
    std::string out;
    for (const auto &t : date_tokens(f))
      out += "[" + t + "]";
    return out;
  };
  EXPECT_EQ(joined("MMM d, yyyy"), "[mmm][ ][d][,][ ][yyyy]");
  EXPECT_EQ(joined("mM/DD"), "[mm][/][dd]");
  EXPECT_EQ(joined("HH:é"), "[H][H][:][\xc3][\xa9]");
  EXPECT_EQ(joined(""), "");
}

// Month and day are not range-checked in this direction, so 13 and 40 are shown as they are.
// Rejected text keeps its outer blanks, while an accepted date loses them.
TEST(XfaDates, IsoShownInThePicture) {
  const struct {
    const char *iso, *format, *shown;
  } cases[] = {
      {"2024-03-05", "mm/dd/yyyy", "03/05/2024"},
      {"2024-03-05", "d.m.yy", "5.3.24"},
      {"2024-03-05", "MMM d, yyyy", "mmm 5, 2024"},
      {" 2024-3-5 ", "yyyy-mm-dd", "2024-03-05"},
      {"2024-13-40", "mm/dd/yyyy", "13/40/2024"},
      {"5-1-2", "yyyy/yy", "0005/05"},
      {"2024-03-05T10:00", "mm/dd/yyyy", "2024-03-05T10:00"},
      {"tomorrow", "mm/dd/yyyy", "tomorrow"},
      {" 2024-03 ", "mm/dd/yyyy", " 2024-03 "},
      {"2024-03-05-1", "mm/dd/yyyy", "2024-03-05-1"},
      {"2024-+3-05", "m/d/yyyy", "3/5/2024"},
      {"2024--05", "m/d/yyyy", "2024--05"},
      {"4294967296-1-1", "yyyy", "4294967296-1-1"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(iso_to_pattern(c.iso, c.format), c.shown) << c.iso << " " << c.format;
}

// Two-digit years turn at 50: 49 is read as 2049 and 50 as 1950. The day is not checked against
// its month, so February 31 passes, but a zero month or day does not.
TEST(XfaDates, PictureReadBackAsIso) {
  const struct {
    const char *typed, *format;
    std::optional<std::string> iso;
  } cases[] = {
      {"5/7/2024", "m/d/yyyy", "2024-05-07"},
      {"12/31/99", "mm/dd/yy", "1999-12-31"},
      {"01/02/49", "mm/dd/yy", "2049-01-02"},
      {" 01/02/50 ", "mm/dd/yy", "1950-01-02"},
      {"3/5/24", "mm/dd/yy", std::nullopt},
      {"13/01/2024", "mm/dd/yyyy", std::nullopt},
      {"02/31/2024x", "mm/dd/yyyy", std::nullopt},
      {"02/31/2024", "mm/dd/yyyy", "2024-02-31"},
      {"03/2024", "mm/yyyy", std::nullopt},
      {"00/10/2024", "mm/dd/yyyy", std::nullopt},
      {"10/00/2024", "mm/dd/yyyy", std::nullopt},
      {"mmm 5, 2024", "MMM d, yyyy", std::nullopt}, // "mmm" must appear literally, day 5: no month
      {"5.3.24", "d.m.yy", "2024-03-05"},
      {"12/5/7", "mm/d/yyyy", "0007-12-05"}, // a year cut short by the text's end
      {"2024", "", std::nullopt},
      {"1/2/2024", "m/d/yyyy/d", std::nullopt},
  };
  // Both sides are optionals, so a case expecting nothing fails if any date is read.
  for (const auto &c : cases)
    EXPECT_EQ(pattern_to_iso(c.typed, c.format), c.iso) << c.typed << " " << c.format;
}

} // namespace xfa_date_tests
