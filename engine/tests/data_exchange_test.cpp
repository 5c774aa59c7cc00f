// Form data exchange, office export and page straightening while this version has none of
// their libraries: each checks what it was given, then refuses, and nothing changes.
#include <gtest/gtest.h>

#include "folvex/engine/data_exchange.h"
#include "folvex/engine/session.h"
#include "session_test_support.h"

namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_engine_tests::buffer_of;
using folvex_engine_tests::one_page_pdf;

TEST(DataExchange, EachOperationRefusesPlainlyAfterItsChecks) {
  Session session;
  const auto id = session.open("a.pdf", std::nullopt, buffer_of(one_page_pdf()), std::nullopt);
  ASSERT_TRUE(id);
  const DocId unknown{id->value + 7};
  const folvex_xfdf::Format csv{folvex_xfdf::Format::Kind::Csv};

  EXPECT_EQ(folvex_engine::export_data(session, *id, csv, false, true).error().message(),
            "exporting form data isn't available in this version");
  EXPECT_EQ(folvex_engine::export_data(session, *id, csv, true, false).error().message(),
            "exporting comments isn't available in this version");
  EXPECT_EQ(folvex_engine::export_data(session, unknown, csv, true, false).error().message(),
            "no such document");

  EXPECT_EQ(folvex_engine::enhance_camera_page(session, *id, 1, {}).error().message(),
            "there is no page 2");
  EXPECT_EQ(folvex_engine::enhance_camera_page(session, unknown, 0, {}).error().message(),
            "no such document");
  EXPECT_EQ(folvex_engine::enhance_camera_page(session, *id, 0, {}).error().message(),
            "straightening a photographed page isn't available in this version");

  EXPECT_EQ(folvex_engine::export_office(*session.find(*id), folvex_engine::OfficeFormat::Html)
                .error()
                .message(),
            "exporting to HTML isn't available in this version");
  const folvex_engine::DataFile file{"a.fdf", buffer_of("%FDF-1.2\n")};
  EXPECT_EQ(folvex_engine::merge_data_files({&file, 1}).error(),
            "merging form data isn't available in this version");
  EXPECT_EQ(folvex_engine::merge_data_files({}).error(), "there are no data files to merge");

  EXPECT_FALSE(session.find(*id)->unsaved);
  EXPECT_TRUE(session.find(*id)->editor->undo.empty());
}

}  // namespace
