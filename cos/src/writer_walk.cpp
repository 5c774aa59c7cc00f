#include "writer_walk.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_set>

#include "folvex/cos/writer.h"

namespace folvex_cos::writer {

using document::ObjectReader;
using document::SharedObject;
using object::Dict;
using object::Object;
using object::ObjRef;

namespace {

constexpr std::size_t walk_chunk = 256;     // references fetched by one task of the walk
constexpr std::uint32_t pending_number = 0; // queued in the current level of the walk

// What the walk learns of each object of a run of references: whether it is there and a stream,
// and the references inside it. The objects themselves are dropped at once.
struct FetchedRefs {
  enum class Kind : std::uint8_t { Null, Plain, Stream };
  std::vector<Kind> kinds;
  std::vector<std::size_t> ends; // where each object's references end in refs
  std::vector<ObjRef> refs;
};

FetchedRefs fetch_refs(ObjectReader &reader, std::span<const ObjRef> wanted) {
  FetchedRefs fetched;
  fetched.kinds.reserve(wanted.size());
  fetched.ends.reserve(wanted.size());
  for (const ObjRef &ref : wanted) {
    const SharedObject object = reader.get(ref.num);
    if (object->is_null()) {
      fetched.kinds.push_back(FetchedRefs::Kind::Null);
    } else {
      fetched.kinds.push_back(object->kind() == Object::Kind::Stream ? FetchedRefs::Kind::Stream
                                                                     : FetchedRefs::Kind::Plain);
      collect_refs(*object, fetched.refs);
    }
    fetched.ends.push_back(fetched.refs.size());
  }
  return fetched;
}

} // namespace

CosError too_many_objects() { return CosError::syntax("too many objects to save", 0); }

// One level of the breadth-first order at a time: its objects are fetched side by side and
// numbered in order, which gives the numbers a single queue would.
std::expected<void, CosError> walk(std::vector<ObjectReader> &readers, WriteTasks &tasks,
                                   const Dict &trailer, Numbering &numbers,
                                   std::vector<Numbered> &order) {
  std::unordered_set<ObjRef> nulls; // read as null once; they read the same every time
  std::vector<ObjRef> level;
  for (const std::string_view key : {"Root", "Info", "Encrypt"}) {
    if (const auto ref = trailer.reference(key))
      level.push_back(*ref);
  }
  std::vector<ObjRef> todo;
  while (!level.empty()) {
    todo.clear();
    for (const ObjRef &ref : level) {
      if (!nulls.contains(ref) && numbers.try_emplace(ref, pending_number))
        todo.push_back(ref);
    }
    level.clear();
    std::size_t at = 0; // the next reference of todo to number
    auto take = [&](const FetchedRefs &fetched) -> std::expected<void, CosError> {
      std::size_t begin = 0;
      for (std::size_t i = 0; i < fetched.kinds.size(); ++i) {
        const ObjRef ref = todo[at++];
        const std::size_t end = fetched.ends[i];
        if (fetched.kinds[i] == FetchedRefs::Kind::Null) {
          numbers.erase(ref);
          nulls.insert(ref);
          begin = end;
          continue;
        }
        if (order.size() >= max_saved_objects)
          return std::unexpected(too_many_objects());
        numbers.assign(ref, static_cast<std::uint32_t>(order.size() + 1));
        order.push_back({ref, fetched.kinds[i] == FetchedRefs::Kind::Stream});
        for (std::size_t r = begin; r < end; ++r) {
          if (!numbers.contains(fetched.refs[r]))
            level.push_back(fetched.refs[r]);
        }
        begin = end;
      }
      return {};
    };
    if (tasks.helpers() == 0 || todo.size() <= walk_chunk) {
      if (auto taken = take(fetch_refs(readers[tasks.helpers()], todo)); !taken)
        return taken;
      continue;
    }
    WriteTasks::Queue<FetchedRefs> fetching(tasks);
    std::size_t posted = 0;
    while (at < todo.size()) {
      while (posted < todo.size() && fetching.size() < tasks.workers() * tasks_per_worker) {
        const std::span<const ObjRef> wanted(todo.data() + posted,
                                             std::min(walk_chunk, todo.size() - posted));
        fetching.post(
            [&readers, wanted](std::size_t worker) { return fetch_refs(readers[worker], wanted); });
        posted += wanted.size();
      }
      if (auto taken = take(fetching.take()); !taken)
        return taken;
    }
  }
  return {};
}

} // namespace folvex_cos::writer
