// The thumbnail cache's lookups and reports: what a card or the preview may paint, and what the
// automation channel says a thumbnail is doing.
#include "folvex/ui/combine_grid/thumbs.h"

#include <cmath>

#include <fmt/format.h>

#include "folvex/cos/object.h"

namespace folvex_ui::combine_grid {

std::size_t ThumbKeyHash::operator()(const ThumbKey& key) const noexcept {
  // The origin's bits spread over the page index so that the pages of one input do not collide.
  const std::uint64_t mixed = key.origin * 0x9E3779B97F4A7C15ull ^ (key.page + 0x632BE59BD9B4E019ull);
  return static_cast<std::size_t>(mixed ^ (mixed >> 29));
}

Source source_of(const combine_ui::CombineFile& file) {
  return {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(file.bytes.get())), file.auth};
}

namespace {

std::uint32_t rounded_side(double pixels) {
  constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  if (!(pixels == pixels)) return most;  // not a number
  const double whole = std::ceil(std::max(pixels, 1.0));
  const double up = std::ceil(whole / 16.0) * 16.0;
  return up > static_cast<double>(most) ? most : static_cast<std::uint32_t>(up);
}


}  // namespace

SizeKey size_key(double width, double height) { return {rounded_side(width), rounded_side(height)}; }

Look Thumbs::look(std::uint64_t origin, std::size_t page, Source source, std::size_t drawn,
                  SizeKey size) {
  const auto found = entries.find({origin, page});
  if (found == entries.end()) return look::Stale{};
  Entry& entry = found->second;
  if (entry.source != source || entry.page != drawn) return look::Stale{};
  entry.last_used = frame;
  if (entry.size == size) {
    if (entry.texture) return look::Fresh{entry.texture};
    if (entry.error) return look::Failed{*entry.error};
    return look::Stale{};
  }
  // A failure stays one at every size: asking again would fail the same way.
  if (!entry.texture && entry.error) return look::Failed{*entry.error};
  return look::Stale{entry.texture};
}

ThumbState Thumbs::state(std::uint64_t origin, std::size_t page) const {
  const ThumbKey key{origin, page};
  if (const auto found = entries.find(key); found != entries.end()) {
    const Entry& entry = found->second;
    if (entry.texture)
      return thumb_state::Ready{entry.page, entry.texture->width, entry.texture->height};
    if (entry.error) return thumb_state::Failed{*entry.error};
  }
  for (const Job& job : jobs)
    if (job.key == key) return thumb_state::Pending{};
  return thumb_state::None{};
}

std::string debug_text(const ThumbState& state) {
  return std::visit(
      [](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, thumb_state::None>) return "None";
        else if constexpr (std::is_same_v<S, thumb_state::Pending>) return "Pending";
        else if constexpr (std::is_same_v<S, thumb_state::Ready>)
          return fmt::format("Ready {{ page: {}, width: {}, height: {} }}", s.page, s.width, s.height);
        else return fmt::format("Failed({})", folvex_cos::object::quoted(s.error));
      },
      state);
}

void Thumbs::reset() {
  for (Job& job : jobs) retiring.push_back(std::move(job.pool).retire());
  for (Open& open : opens) retiring.push_back(std::move(open.pool).retire());
  jobs.clear();
  opens.clear();
  wants.clear();
  entries.clear();
}

}  // namespace folvex_ui::combine_grid
