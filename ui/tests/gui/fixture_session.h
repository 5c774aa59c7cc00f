#pragma once
// What the window tests' fixture writers share: a file opened into a session and a document
// saved to a file, each answering whether it worked.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "folvex/engine/session.h"

namespace fixture_session {

// The two arguments, SOURCE.pdf and OUT.pdf; says how to call the program when they are not.
inline bool usage_ok(int argc, char** argv) {
  if (argc == 3) return true;
  std::fprintf(stderr, "usage: %s SOURCE.pdf OUT.pdf\n", argv[0]);
  return false;
}

inline std::optional<folvex_engine::DocId> open_fixture(folvex_engine::Session& session,
                                                        const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto opened = session.open("fixture.pdf", std::nullopt,
                                   std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                   std::nullopt);
  if (!opened) return std::nullopt;
  return *opened;
}

inline bool save_fixture(folvex_engine::Session& session, folvex_engine::DocId id,
                         const char* path) {
  const auto saved = session.save_bytes(id);
  if (!saved) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>((*saved)->data()),
            static_cast<std::streamsize>((*saved)->size()));
  return static_cast<bool>(out);
}

}  // namespace fixture_session
