#pragma once
// The three standard font families that edited text falls back to, and their base font names.
#include <string>
#include <string_view>

namespace folvex_edit::added {

enum class Family { Helvetica = 0, Times = 1, Courier = 2 };

struct FamilyStyle {
  Family family = Family::Helvetica;
  bool bold = false;
  bool italic = false;
  bool operator==(const FamilyStyle&) const = default;
};

// "Helvetica-Bold", "Times-Italic", "Courier-BoldOblique" …
std::string base_font(Family family, bool bold, bool italic);
// Family by the name's start ("Times", "Courier", else Helvetica), bold by "Bold", italic by
// "Italic" or "Oblique"; case-sensitive.
FamilyStyle from_base(std::string_view name);

}  // namespace folvex_edit::added
