// Copying, moving and destroying an edit, kept out of line (see edit.h).
#include "folvex/engine/edit.h"

namespace folvex_engine {

Edit::Edit(const Edit &) = default;
Edit::Edit(Edit &&) noexcept = default;
Edit &Edit::operator=(const Edit &) = default;
Edit &Edit::operator=(Edit &&) noexcept = default;
Edit::~Edit() = default;
Edit Edit::clone() const { return *this; }

} // namespace folvex_engine
