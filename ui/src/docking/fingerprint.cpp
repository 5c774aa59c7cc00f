/*
 * Writes a workspace into a fixed buffer as plain bytes, so comparing two takes one memcmp and
 * copying one memcpy. The docked tree, the floating windows and the hidden panels go in that order
 * through a single Writer. Running out of room is remembered and reported once at the end, so the
 * steps between need no checks.
 */
#include "fingerprint.h"

#include <cstring>
#include <type_traits>

namespace folvex_ui::docking {

namespace {

// Appends tagged, counted fields in pre-order, so different values give different images.
class Writer {
 public:
  // Keeps raw pointers into out.bytes, so out must outlive the writer, and finish must be given
  // the same object.
  explicit Writer(Fingerprint& out)
      : cur_(out.bytes.data()), end_(out.bytes.data() + out.bytes.size()) {}
  // The image's length, or none when it did not fit.
  std::optional<std::size_t> finish(const Fingerprint& out) const {
    if (!ok_) return std::nullopt;
    return static_cast<std::size_t>(cur_ - out.bytes.data());
  }

  // Scalars only: a struct could carry padding bytes that differ between equal values, so structs
  // are written field by field below.
  template <class T>
    requires std::is_scalar_v<T>
  void put(T v) {
    if (static_cast<std::size_t>(end_ - cur_) < sizeof v) {
      ok_ = false;
      // Closing the buffer keeps a later, smaller field from slipping in after a larger one was
      // refused.
      end_ = cur_;  // nothing more fits
      return;
    }
    std::memcpy(cur_, &v, sizeof v);  // floats by their bits
    cur_ += sizeof v;
  }
  template <class T>
  void put(const std::optional<T>& v) {
    put(v.has_value());
    if (v) put(*v);
  }
  void put(const SplitSize& s) {
    put(s.kind);
    put(s.value);
  }
  void put(const model::WindowRect& r) {
    put(r.x);
    put(r.y);
    put(r.width);
    put(r.height);
  }
  void put(const std::vector<Panel>& panels) {
    // The count keeps neighbouring lists apart: without it, one panel followed by two would read
    // the same as two followed by one.
    put(panels.size());
    const std::size_t bytes = panels.size() * sizeof(Panel);
    if (static_cast<std::size_t>(end_ - cur_) < bytes) {
      ok_ = false;
      end_ = cur_;
      return;
    }
    if (bytes != 0) std::memcpy(cur_, panels.data(), bytes);  // a scalar array: no padding
    cur_ += bytes;
  }
  void put(const Placement& p) {
    if (const auto* tab = p.tab_placement()) {
      put('t');
      put(tab->before);
    } else {
      put('s');
      put(p.split_placement()->zone);
    }
  }
  void put(const std::pair<bool, std::optional<float>>& stack) {
    put(stack.first);
    put(stack.second);
  }
  void put(const Location& loc) {
    put(loc.floating);
    put(loc.anchor);
    put(loc.placement);
    put(loc.size);
    put(loc.stack);
    put(loc.sibling);
  }
  void put(const Node& root) {
    // The second child is pushed before the first, so the first is written first. No end marks are
    // needed, since a split has exactly two children.
    model::detail::SmallStack<const Node*> pending(&root);
    while (ok_ && !pending.empty()) {
      const Node* n = pending.back();
      pending.pop_back();
      if (const auto* s = n->split()) {
        put('s');
        put(s->axis);
        put(s->size);
        pending.push_back(&*s->second);
        pending.push_back(&*s->first);
      } else if (const auto* t = n->tabs()) {
        put('t');
        put(t->panels);
        put(t->active);
      } else {
        const auto& entries = n->stack()->entries;
        put('k');
        put(entries.size());
        for (const auto& e : entries) {
          put(e.panel);
          put(e.open);
          put(e.height);
        }
      }
    }
  }

 private:
  unsigned char* cur_;
  unsigned char* end_;
  bool ok_ = true;
};

}  // namespace

// Two images of size 0 compare equal, so test the result of fingerprint before relying on this.
bool Fingerprint::operator==(const Fingerprint& o) const {
  return size == o.size && std::memcmp(bytes.data(), o.bytes.data(), size) == 0;
}

void Fingerprint::assign(const Fingerprint& o) {
  std::memcpy(bytes.data(), o.bytes.data(), o.size);
  size = o.size;
}

bool fingerprint(const Workspace& workspace, Fingerprint& out) {
  Writer w(out);
  w.put(workspace.layout.root.has_value());
  if (workspace.layout.root) w.put(*workspace.layout.root);
  w.put(workspace.layout.floating.size());
  for (const auto& window : workspace.layout.floating) {
    w.put(window.panels);
    w.put(window.active);
    w.put(window.rect);
  }
  w.put(workspace.hidden.size());
  for (const auto& [panel, loc] : workspace.hidden) {
    w.put(panel);
    w.put(loc);
  }
  const auto size = w.finish(out);
  // A real image holds at least the root flag, so size 0 cannot be mistaken for one.
  out.size = size.value_or(0);
  return size.has_value();
}

}  // namespace folvex_ui::docking
