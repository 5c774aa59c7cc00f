#include "display_update.h"

#include "folvex/cos/writer.h"

namespace folvex_engine::detail {

std::optional<folvex_cos::bytes::SharedBuffer>
display_update(const folvex_cos::document::Document &doc) {
  folvex_cos::writer::WriteOptions options;
  options.mod_date = std::nullopt;
  options.id_seed = folvex_cos::writer::standard_id_seed;
  options.object_streams = true;
  auto written = folvex_cos::writer::write_incremental(doc, options);
  if (!written)
    return std::nullopt;
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
}

} // namespace folvex_engine::detail
