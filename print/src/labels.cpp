// The names the print dialog shows for the print settings' choices.
#include "folvex/print/settings.h"

namespace folvex_print {

// The views point at string literals and stay valid for the whole run. The switch has no default
// branch, which lets compilers warn when a new enumerator has no text here.
std::string_view label(SizeModeKind value) {
  switch (value) {
    case SizeModeKind::Fit: return "Fit";
    case SizeModeKind::ActualSize: return "Actual size";
    case SizeModeKind::ShrinkOversized: return "Shrink oversized pages";
    case SizeModeKind::Custom: return "Custom scale:";
  }
  // Reached only by a value that is none of the enumerators, for example from a cast number; the
  // caller then gets an empty view.
  return {};
}

std::string_view label(Orientation value) {
  switch (value) {
    case Orientation::Auto: return "Auto portrait/landscape";
    case Orientation::Portrait: return "Portrait";
    case Orientation::Landscape: return "Landscape";
  }
  return {};
}

std::string_view label(PageOrder value) {
  switch (value) {
    case PageOrder::Horizontal: return "Horizontal";
    case PageOrder::HorizontalReversed: return "Horizontal reversed";
    case PageOrder::Vertical: return "Vertical";
    case PageOrder::VerticalReversed: return "Vertical reversed";
    case PageOrder::CutAndStack: return "Cut and stack";
  }
  return {};
}

// Unlike the overloads with a switch, this one has no empty result: any value other than Right
// reads as "Left".
std::string_view label(Binding value) {
  return value == Binding::Right ? "Right" : "Left";
}

std::string_view label(BookletSubset value) {
  switch (value) {
    case BookletSubset::BothSides: return "Both sides";
    case BookletSubset::FrontOnly: return "Front side only";
    case BookletSubset::BackOnly: return "Back side only";
  }
  return {};
}

// A new kind of content needs a case here, or its label comes out empty.
std::string_view label(Content value) {
  switch (value) {
    case Content::Document: return "Document";
    case Content::DocumentAndMarkups: return "Document and markups";
    case Content::DocumentAndStamps: return "Document and stamps";
    case Content::FormFieldsOnly: return "Form fields only";
  }
  return {};
}

}  // namespace folvex_print
