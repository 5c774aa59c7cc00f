#pragma once
// Checking a summary kept up to date in place against the one a full refresh of the same state
// gives.
#include <gtest/gtest.h>

#include <atomic>

#include <fmt/format.h>

#include "folvex/engine/session.h"

namespace folvex_engine_tests {

// The summaries made while count_summary is the open hook.
inline std::atomic<int> summaries{0};
inline void count_summary(folvex_engine::OpenStep step) {
  if (step == folvex_engine::OpenStep::Summarise)
    ++summaries;
}

// The record's summary and link list, and the ones a full refresh of the same state gives.
inline void expect_same_as_full_refresh(folvex_engine::Session &session, folvex_engine::DocId id) {
  auto &record = *session.find(id);
  const folvex_render::inspect::DocInfo scoped = record.info;
  const auto scoped_links = record.links;
  ASSERT_TRUE(session.refresh(record));
  EXPECT_TRUE(record.info == scoped);
  EXPECT_TRUE(record.links == scoped_links);
  EXPECT_TRUE(record.info.pages == scoped.pages);
  EXPECT_EQ(record.info.notes, scoped.notes);
  EXPECT_EQ(record.info.file_size, scoped.file_size);
  EXPECT_TRUE(record.info.annotations == scoped.annotations);
  EXPECT_TRUE(record.info.links == scoped.links);
  EXPECT_TRUE(record.info.fonts == scoped.fonts);
  EXPECT_TRUE(record.info.outline == scoped.outline);
  EXPECT_TRUE(record.info.fields == scoped.fields);
  EXPECT_TRUE(record.info.layers == scoped.layers);
  EXPECT_TRUE(record.info.layer_groups == scoped.layer_groups);
  EXPECT_TRUE(record.info.attachments == scoped.attachments);
  EXPECT_EQ(record.info.version, scoped.version);
  EXPECT_EQ(record.info.title, scoped.title);
  EXPECT_EQ(record.info.producer, scoped.producer);
  EXPECT_EQ(record.info.xfa, scoped.xfa);
  EXPECT_EQ(record.info.tagged, scoped.tagged);
  EXPECT_EQ(record.info.has_scripts, scoped.has_scripts);
  EXPECT_EQ(record.info.outline_truncated, scoped.outline_truncated);
  ASSERT_EQ(record.info.pages.size(), scoped.pages.size());
  for (std::size_t i = 0; i < scoped.pages.size(); ++i) {
    SCOPED_TRACE(fmt::format("page {}", i + 1));
    EXPECT_EQ(record.info.pages[i].label, scoped.pages[i].label);
    EXPECT_EQ(record.info.pages[i].rotation, scoped.pages[i].rotation);
    EXPECT_EQ(record.info.pages[i].view_width, scoped.pages[i].view_width);
    EXPECT_EQ(record.info.pages[i].view_height, scoped.pages[i].view_height);
  }
}

} // namespace folvex_engine_tests
