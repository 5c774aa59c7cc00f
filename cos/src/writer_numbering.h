#pragma once
// The whole-file writer's numbering: source reference (number and generation) to new number.
// Object numbers of a file are mostly dense, so each number below a bound has one slot holding
// the first generation given a number; other generations, and numbers beyond the bound, go to a
// hash map. Both together answer exactly as one map keyed by reference would.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "folvex/cos/object.h"

namespace folvex_cos::writer {

class Numbering {
public:
  // Slots for the numbers below `dense_bound`.
  explicit Numbering(std::uint32_t dense_bound) : slots_(dense_bound) {}

  std::optional<std::uint32_t> find(const object::ObjRef &ref) const {
    if (ref.num < slots_.size()) {
      const Slot &slot = slots_[ref.num];
      if (slot.used && slot.gen == ref.gen)
        return slot.number;
    }
    if (others_.empty())
      return std::nullopt;
    const auto found = others_.find(ref);
    if (found == others_.end())
      return std::nullopt;
    return found->second;
  }
  bool contains(const object::ObjRef &ref) const { return find(ref).has_value(); }

  // Adds ref with `number` unless it is there already; true when added.
  bool try_emplace(const object::ObjRef &ref, std::uint32_t number) {
    if (contains(ref))
      return false;
    if (ref.num < slots_.size() && !slots_[ref.num].used) {
      slots_[ref.num] = Slot{number, ref.gen, true};
      return true;
    }
    others_.emplace(ref, number);
    return true;
  }

  // Changes the number of a reference that is there.
  void assign(const object::ObjRef &ref, std::uint32_t number) {
    if (ref.num < slots_.size()) {
      Slot &slot = slots_[ref.num];
      if (slot.used && slot.gen == ref.gen) {
        slot.number = number;
        return;
      }
    }
    others_[ref] = number;
  }

  void erase(const object::ObjRef &ref) {
    if (ref.num < slots_.size()) {
      Slot &slot = slots_[ref.num];
      if (slot.used && slot.gen == ref.gen) {
        slot = Slot{};
        return;
      }
    }
    others_.erase(ref);
  }

private:
  struct Slot {
    std::uint32_t number = 0;
    std::uint16_t gen = 0;
    bool used = false;
  };
  std::vector<Slot> slots_;
  std::unordered_map<object::ObjRef, std::uint32_t> others_;
};

} // namespace folvex_cos::writer
