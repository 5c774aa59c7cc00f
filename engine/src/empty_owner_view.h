#pragma once
// Files under revisions 5 and 6 whose owner password is empty open for anyone with full rights,
// as other readers open them, but the page interpreter tries that password only as the user
// password and refuses them. For the interpreter alone, such bytes get an update that lets the
// empty password unlock the same file key as a user password; the bytes that are saved never
// carry it.
#include <optional>

#include "folvex/cos/bytes.h"

namespace folvex_engine::detail {

// The bytes with that update appended; none when the file is not such a file (not encrypted, an
// older revision, or a password is needed after all) or the update cannot be made.
std::optional<folvex_cos::bytes::SharedBuffer>
with_empty_user_password(const folvex_cos::bytes::SharedBuffer &bytes);

// The bytes the interpreter reads for a record: with the update when `needed` and it can be
// made, else the bytes themselves.
folvex_cos::bytes::SharedBuffer for_interpreter(bool needed,
                                                const folvex_cos::bytes::SharedBuffer &bytes);

} // namespace folvex_engine::detail
