#pragma once
// An unseen session's update joined to the file bytes it follows, once something asks for them.
#include "folvex/engine/session.h"

namespace folvex_engine::detail {

// Joins the record's update, if one is apart, to its file bytes, and brings the display bytes,
// pool and signatures up to date with them.
void join_update(Session &session, Document &record);

} // namespace folvex_engine::detail
