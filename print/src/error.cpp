/*
 * Gives a PrintError its message: a fixed sentence for NoPages, the PDF error's own for Pdf,
 * otherwise the stored text.
 */
#include "folvex/print/error.h"

namespace folvex_print {

std::string PrintError::message() const {
  switch (kind) {
    case Kind::NoPages:
      return "there are no pages to print";
    case Kind::Pdf:
      return cos.message();
    case Kind::Invalid:
    case Kind::Spool:
      break;
  }
  return text;
}

}  // namespace folvex_print
