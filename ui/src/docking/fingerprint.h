#pragma once
// An exact byte image of a workspace, held inline: two workspaces with the same image are the
// same value bit for bit, so a check made on one holds for the other. Lets apply skip checking
// again the workspace it has just checked, even though callers may change its fields directly.
#include <array>
#include <cstddef>

#include "folvex/ui/docking/workspace.h"

namespace folvex_ui::docking {

struct Fingerprint {
  std::array<unsigned char, 256> bytes;  // a three-panel workspace needs about a hundred
  std::size_t size = 0;
  bool operator==(const Fingerprint& o) const;
  // Copies the image's bytes only.
  void assign(const Fingerprint& o);
};

// Makes the image in place; false when the workspace is too large for it.
bool fingerprint(const Workspace& workspace, Fingerprint& out);

}  // namespace folvex_ui::docking
