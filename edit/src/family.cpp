/*
 * Turns a family with bold and italic flags into a base font name, and reads family and flags back
 * out of a font name by the words found in it.
 */
#include "folvex/edit/family.h"

#include "folvex/cos/utf8.h"

namespace folvex_edit::added {

std::string base_font(Family family, bool bold, bool italic) {
  // Bold adds 1 and italic adds 2, so bold italic gives index 3; each table must keep the order
  // regular, bold, italic, both.
  const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
  switch (family) {
    case Family::Times: {
      static constexpr const char* names[] = {"Times-Roman", "Times-Bold", "Times-Italic",
                                              "Times-BoldItalic"};
      return names[style];
    }
    case Family::Courier: {
      static constexpr const char* names[] = {"Courier", "Courier-Bold", "Courier-Oblique",
                                              "Courier-BoldOblique"};
      return names[style];
    }
    case Family::Helvetica:
      break;
  }
  static constexpr const char* names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                          "Helvetica-BoldOblique"};
  return names[style];
}

FamilyStyle from_base(std::string_view bytes) {
  const std::string name = folvex_cos::utf8::lossy(bytes);
  FamilyStyle out;
  // The family word must open the name, while the style words below may stand anywhere in it.
  if (name.starts_with("Times"))
    out.family = Family::Times;
  else if (name.starts_with("Courier"))
    out.family = Family::Courier;
  out.bold = name.find("Bold") != std::string::npos;
  out.italic = name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos;
  return out;
}

}  // namespace folvex_edit::added
