#pragma once
// What an opening reads after its first page can be drawn: the rest of the summary and the
// content lists of the parsed document, read on a thread of their own and taken into the record
// by the session.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "folvex/engine/document.h"

namespace folvex_engine::detail {

// The lists read from a parsed document when it opens.
struct ContentLists {
  std::shared_ptr<const std::vector<FormField>> fields; // none when they cannot be read here
  std::shared_ptr<folvex_forms::ListingMemo> field_memo; // the library's listing behind them
  std::size_t adopted_fields = 0; // fields read from page annotations that /Fields omits
  std::vector<folvex_edit::MarkKind> marks;
  std::vector<AddedItem> added;
  std::vector<LinkItem> links;
  std::shared_ptr<const std::vector<SignatureInfo>> signatures; // none when not validated
};

// Reads the lists; `links`, when given, were listed already. After a stop the lists not yet
// read stay empty.
ContentLists read_content_lists(const Neighbours &seams, const folvex_cos::document::Document &doc,
                                const folvex_cos::bytes::SharedBuffer &bytes,
                                std::optional<std::vector<LinkItem>> links,
                                const std::shared_ptr<const folvex_sign::pdf::TrustStore> &trust,
                                const std::shared_ptr<folvex_sign::pdf::DigestCache> &digests,
                                const std::stop_token &stop = {});

// Takes the lists into a record with a parsed document, noting the fields /Fields omits.
void take_content_lists(Document &record, ContentLists lists);

// An XFA form's opening steps as an opening's pending work, when they wrote the form anew (laid
// out, values taken from its data, changed by its scripts): what the record takes in place of
// the form it opened with.
struct LaidOutForm {
  folvex_cos::bytes::SharedBuffer bytes;
  folvex_cos::bytes::SharedBuffer display_bytes;
  folvex_cos::document::Document doc;
  folvex_render::raster::RenderConfig render;
  std::optional<folvex_render::raster::RenderPool> pool; // started where the form was laid out
};

struct SummaryRest {
  folvex_render::inspect::DocInfo info; // the whole summary
  std::optional<ContentLists> lists;    // for a record with a parsed document
  std::optional<LaidOutForm> form;      // the placeholder stays when none
  std::optional<XfaReport> xfa_report;  // the XFA form's layout, new or found in the file
  // What an XFA form's opening scripts, run with its layout, leave for the record.
  std::shared_ptr<const folvex_xfa::model::Template> xfa_template;
  js::JsOutput script_output;
  bool scripts_too_long = false;
};

// Hands over every page as read (version, file size, geometry, numbered labels) while the rest
// is still being read.
using PagesRead = std::function<void(folvex_render::inspect::DocInfo pages)>;

// The rest of one opening, read on a thread of the given name ("folvex-summary" unless told; on
// the caller's when no thread can be had). Dropping it asks the work to stop, through the token
// it is given, and waits for the thread: a document closed, or a program ending, while a large
// file's rest is read at the lowest priority would otherwise wait for all of it.
class PendingSummary {
 public:
  // `first` is what the record keeps should the work escape its own guards.
  using Work = std::function<SummaryRest(const PagesRead &, std::stop_token)>;
  static std::shared_ptr<PendingSummary> start(Work work,
                                               folvex_render::inspect::DocInfo first,
                                               std::string_view thread = "folvex-summary");
  PendingSummary() = default;
  PendingSummary(const PendingSummary &) = delete;
  PendingSummary &operator=(const PendingSummary &) = delete;
  ~PendingSummary();

  // The rest once it is read; waits for it when `wait`, else none while it is being read.
  std::optional<SummaryRest> take(bool wait);
  // The pages the work handed over before the rest, once; none before or after.
  std::optional<folvex_render::inspect::DocInfo> take_pages();
  // Whether the rest or the pages are there to take.
  bool has_news();

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::optional<SummaryRest> result_;
  std::optional<folvex_render::inspect::DocInfo> pages_;
  std::jthread thread_;
};

// Takes a record's pending rest in (waiting for it when `wait`), or without waiting the pages
// read before it; true when the record changed.
bool settle(Document &record, bool wait);

} // namespace folvex_engine::detail
