// The marked content of a content text by MCID: what each sequence holds, written back, and
// whether it paints.
#include <algorithm>
#include <utility>

#include "folvex/content/content_stream.h"
#include "folvex/redact/tags.h"

namespace folvex_redact::tags {
namespace {

using folvex_content::op_code;
using folvex_cos::object::Array;
using folvex_cos::object::Object;

bool non_empty_string(const Object &value) {
  const auto *string = value.as_string();
  return string != nullptr && !string->bytes.empty();
}

bool paints(const folvex_content::Op &op) {
  switch (op_code(op.operator_)) {
  case op_code("B"):
  case op_code("F"):
  case op_code("S"):
  case op_code("b"):
  case op_code("f"):
  case op_code("s"):
  case op_code("B*"):
  case op_code("b*"):
  case op_code("f*"):
  case op_code("BI"):
  case op_code("Do"):
  case op_code("sh"):
    return true;
  case op_code("Tj"):
  case op_code("'"):
  case op_code("\""):
    return !op.operands.empty() && non_empty_string(op.operands.back());
  case op_code("TJ"): {
    const Array *items = op.operands.empty() ? nullptr : op.operands.front().as_array();
    return items != nullptr && std::any_of(items->begin(), items->end(), non_empty_string);
  }
  default:
    return false;
  }
}

// One open marked-content level; a level with an MCID remembers where its sequence began.
struct Level {
  std::optional<std::int64_t> mcid;
  std::size_t start = 0;     // in the map's text
  std::uint64_t painted = 0; // painting operators seen before it opened
};

// The MCID of "BDC" whose second operand is a dictionary written in the stream.
std::optional<std::int64_t> bdc_mcid(const folvex_content::Op &op) {
  if (op.operands.size() < 2)
    return std::nullopt;
  const auto *properties = op.operands[1].as_dict();
  return properties ? properties->int_value("MCID") : std::nullopt;
}

// The bytes of one MCID's pieces, read one after another.
class PieceReader {
public:
  PieceReader(const McidMap &map, const Marked *marked) : map_(map), marked_(marked) {}
  // The next run of bytes, empty at the end.
  std::span<const std::uint8_t> next() {
    if (marked_ == nullptr || index_ == marked_->pieces.size())
      return {};
    const Marked::Piece &piece = marked_->pieces[index_++];
    return std::span(map_.text).subspan(piece.start, piece.end - piece.start);
  }

private:
  const McidMap &map_;
  const Marked *marked_;
  std::size_t index_ = 0;
};

const Marked *find(const McidMap &map, std::int64_t mcid) {
  const auto it = map.entries.find(mcid);
  return it == map.entries.end() ? nullptr : &it->second;
}

} // namespace

std::string McidMap::bytes(std::int64_t mcid) const {
  std::string out;
  PieceReader reader(*this, find(*this, mcid));
  for (auto run = reader.next(); !run.empty(); run = reader.next())
    out.append(run.begin(), run.end());
  return out;
}

McidMap by_mcid(std::span<const std::uint8_t> content) {
  McidMap map;
  std::vector<Level> stack;
  std::size_t open_mcids = 0;
  std::uint64_t painted = 0;
  const auto close = [&](const Level &level) {
    if (!level.mcid)
      return;
    --open_mcids;
    Marked &marked = map.entries[*level.mcid];
    if (level.start < map.text.size())
      marked.pieces.push_back({level.start, map.text.size()});
    marked.paints = marked.paints || painted > level.painted;
  };
  folvex_content::parse_each(content, [&](const folvex_content::Op &op) {
    switch (op_code(op.operator_)) {
    case op_code("BMC"):
      stack.push_back({});
      return true;
    case op_code("BDC"): {
      const auto mcid = bdc_mcid(op);
      if (mcid) {
        map.entries.try_emplace(*mcid);
        ++open_mcids;
      }
      stack.push_back({mcid, map.text.size(), painted});
      return true;
    }
    case op_code("EMC"):
      if (!stack.empty()) {
        close(stack.back());
        stack.pop_back();
      }
      return true;
    default:
      break;
    }
    // Written once, into every enclosing sequence at the same time: each is a piece of the text.
    if (open_mcids == 0)
      return true;
    folvex_content::write_op(op, map.text);
    if (paints(op))
      ++painted;
    return true;
  });
  for (auto level = stack.rbegin(); level != stack.rend(); ++level)
    close(*level);
  return map;
}

bool same_bytes(const McidMap &a, const McidMap &b, std::int64_t mcid) {
  PieceReader left(a, find(a, mcid)), right(b, find(b, mcid));
  auto l = left.next(), r = right.next();
  while (!l.empty() && !r.empty()) {
    const std::size_t n = std::min(l.size(), r.size());
    if (!std::equal(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(n), r.begin()))
      return false;
    l = l.subspan(n);
    r = r.subspan(n);
    if (l.empty())
      l = left.next();
    if (r.empty())
      r = right.next();
  }
  return l.empty() && r.empty();
}

} // namespace folvex_redact::tags
