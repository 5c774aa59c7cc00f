// The display texts of the XFA error.
#include "folvex/xfa/error.h"

namespace folvex_xfa {

std::string XfaError::message() const {
  struct Text {
    std::string operator()(const Cos &c) const { return c.error.message(); }
    std::string operator()(const NotXfa &) const { return "the document is not an XFA form"; }
    std::string operator()(const Template &t) const {
      return "the XFA template could not be read: " + t.text;
    }
    std::string operator()(const Message &m) const { return m.text; }
  };
  return std::visit(Text{}, kind);
}

} // namespace folvex_xfa
