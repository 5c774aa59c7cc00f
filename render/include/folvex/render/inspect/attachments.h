#pragma once
// Fetching the bytes of an embedded file that the document summary lists.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/render/inspect/inspect.h"

namespace folvex_render::inspect {

// The decoded bytes of the attachment listed at `attachment.origin`, read again from the whole
// current file (nothing is cached between calls), or the text saying why they cannot be had:
// "page not found", "annotation not found", "annotation has no file", "no /Names",
// "no /EmbeddedFiles", "attachment not found", "bad file specification", "the file is not
// embedded (external reference)", "no embedded stream", or the object model's own text. The
// name in the record is never used, so nothing read from the file becomes a path.
std::expected<std::vector<std::uint8_t>, std::string>
attachment_data(folvex_cos::bytes::SharedBuffer bytes, const std::optional<std::string> &password,
                const Attachment &attachment);

} // namespace folvex_render::inspect
