#pragma once
// The whole-file writer's walk: everything the trailer reaches gets a new number, breadth first.
#include <cstdint>
#include <expected>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"
#include "writer_numbering.h"
#include "writer_tasks.h"

namespace folvex_cos::writer {

// An object numbered by the walk, in numbering order.
struct Numbered {
  object::ObjRef ref;
  bool is_stream = false;
};

// More objects, or more object streams, than 32-bit numbers allow.
CosError too_many_objects();

// Numbers what /Root, /Info and /Encrypt reach, in the order of one breadth-first queue; objects
// that read as null get no number. readers has one reader per worker of tasks.
std::expected<void, CosError> walk(std::vector<document::ObjectReader> &readers, WriteTasks &tasks,
                                   const object::Dict &trailer, Numbering &numbers,
                                   std::vector<Numbered> &order);

} // namespace folvex_cos::writer
