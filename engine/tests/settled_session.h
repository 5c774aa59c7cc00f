#pragma once
// A document opened into a session with its summary complete, for the tests of what scripts
// and edits do to an open form.
#include <gtest/gtest.h>

#include <string>

#include "folvex/engine/session.h"
#include "session_test_support.h"

namespace folvex_engine_tests {

// The document's identity, or 0 (and a failed expectation) when it does not open.
inline folvex_engine::DocId open_settled(folvex_engine::Session &session, const std::string &pdf) {
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(pdf), std::nullopt);
  EXPECT_TRUE(id) << id.error().message();
  if (!id)
    return folvex_engine::DocId{0};
  session.settle(*id);
  return *id;
}

} // namespace folvex_engine_tests
