#pragma once
// Pending nodes of a tree walk, and the panels a validation has seen: held inline while few, so
// the walks over the small layouts an application has do not allocate.
#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace quarn_ui::docking::model::detail {

template <class T, std::size_t N = 32>
class SmallStack {
 public:
  SmallStack() = default;
  explicit SmallStack(T first) { push_back(first); }
  void push_back(T v) {
    if (size_ < N) {
      inline_[size_] = v;
    } else {
      spill_.push_back(v);
    }
    ++size_;
  }
  T& back() { return size_ <= N ? inline_[size_ - 1] : spill_.back(); }
  void pop_back() {
    if (size_ > N) spill_.pop_back();
    --size_;
  }
  bool empty() const { return size_ == 0; }

 private:
  std::array<T, N> inline_;  // left unset: only the first size_ are read
  std::vector<T> spill_;
  std::size_t size_ = 0;
};

// A set of panels: a short list searched in order, a hash set once it grows, so the duplicate
// test stays linear in the number of panels.
template <class P, std::size_t N = 16>
class PanelSet {
 public:
  std::size_t size() const { return size_; }
  bool contains(const P& p) const {
    if (size_ > N) return hashed_.contains(p);
    return std::find(inline_.begin(), inline_.begin() + size_, p) != inline_.begin() + size_;
  }
  // False when the panel was already in the set.
  bool insert(const P& p) {
    if (size_ <= N) {
      for (std::size_t i = 0; i < size_; ++i)
        if (inline_[i] == p) return false;
      if (size_ < N) {
        inline_[size_++] = p;
        return true;
      }
      hashed_.insert(inline_.begin(), inline_.end());
    }
    if (!hashed_.insert(p).second) return false;
    ++size_;
    return true;
  }

 private:
  std::array<P, N> inline_{};
  std::unordered_set<P> hashed_;
  std::size_t size_ = 0;
};

}  // namespace quarn_ui::docking::model::detail
