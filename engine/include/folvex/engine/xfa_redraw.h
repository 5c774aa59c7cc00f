#pragma once
// Appearances for the fields of a freshly laid-out XFA form.
#include <expected>
#include <string>

#include "folvex/cos/document.h"

namespace folvex_engine {

// Gives every AcroForm field a fresh normal appearance, listing the fields once; a signed
// signature (one with a value) is left as it is. The first failure is "{name}: {message}".
std::expected<void, std::string> xfa_redraw(folvex_cos::document::Document &doc);

} // namespace folvex_engine
