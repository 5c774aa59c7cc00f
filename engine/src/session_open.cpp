// Opening file bytes into a session record. The file is read twice, independently: by the
// object layer for editing and by the inspection for the summary; a file that only the
// inspection can read opens read-only.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <fmt/format.h>

#include "folvex/cos/object.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/handler.h"
#include "folvex/engine/open_first.h"
#include "folvex/engine/session.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/render/raster/first_page.h"
#include "folvex/render/raster/render_pool.h"
#include "crash_guard.h"
#include "empty_owner_view.h"
#include "page_appearances.h"
#include "page_counts.h"
#include "save_options.h"
#include "summary_rest.h"

namespace folvex_engine {

namespace {

using folvex_cos::bytes::SharedBuffer;
using folvex_render::OpenError;
using folvex_render::inspect::DocInfo;
using CosDocument = folvex_cos::document::Document;

bool valid_utf8(const std::string &s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (extra >= s.size() - i)
      return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

// The password bytes the object layer accepted, as text: UTF-8 when they are, else
// PDFDocEncoding.
std::string password_text(const std::vector<std::uint8_t> &bytes) {
  std::string raw(bytes.begin(), bytes.end());
  if (valid_utf8(raw))
    return raw;
  return folvex_cos::object::PdfString{raw, false}.to_text();
}

struct Reopened {
  SharedBuffer bytes;
  DocInfo info;
  CosDocument doc;
};

// Writes a changed copy as an update and reads the result both ways again.
std::expected<Reopened, std::string> reopen(const CosDocument &copy,
                                            const std::optional<std::string> &password,
                                            const folvex_cos::writer::WriteOptions &options) {
  auto written = folvex_cos::writer::write_incremental(copy, options);
  if (!written)
    return std::unexpected(written.error().message());
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
  auto info = folvex_render::inspect::inspect(bytes, password);
  if (!info)
    return std::unexpected(info.error().message());
  auto doc = CosDocument::open_with_stream_limit(bytes, password, open_stream_limit);
  if (!doc)
    return std::unexpected(doc.error().message());
  return Reopened{std::move(bytes), std::move(*info), std::move(*doc)};
}

std::string adopted_values_note(const std::vector<std::string> &names) {
  constexpr std::size_t shown = 5; // the rest are counted, not named
  std::string listed;
  for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
    if (i)
      listed += ", ";
    listed += names[i];
  }
  const std::string more =
      names.size() > shown ? fmt::format(" and {} more", names.size() - shown) : std::string();
  return fmt::format(
      "{} form field value{} were taken from this form's XFA data (filled in by another viewer): "
      "{}{}",
      names.size(), names.size() == 1 ? "" : "s", listed, more);
}

// The appearance source of a pool started before the parse for editing is done: a page's comments
// wait for the parse, the rest of the page does not. Set once; an opening that ends without
// setting it releases the waiting workers with no source.
class LateAppearances {
public:
  void set(std::shared_ptr<const folvex_platform::mupdf::PageUpdates> source) {
    {
      std::lock_guard guard(lock_);
      if (ready_)
        return;
      source_ = std::move(source);
      ready_ = true;
    }
    changed_.notify_all();
  }
  static std::shared_ptr<const folvex_platform::mupdf::PageUpdates>
  updates(std::shared_ptr<LateAppearances> late) {
    return std::make_shared<const folvex_platform::mupdf::PageUpdates>(
        [late = std::move(late)](std::uint32_t page) {
          std::shared_ptr<const folvex_platform::mupdf::PageUpdates> source;
          {
            // The page's drawing waits for the parse here: the pool's time limit is for drawing.
            folvex_render::raster::WaitingScope waiting;
            std::unique_lock guard(late->lock_);
            late->changed_.wait(guard, [&] { return late->ready_; });
            source = late->source_;
          }
          return source && *source ? (*source)(page)
                                   : std::vector<folvex_platform::mupdf::ObjectUpdate>{};
        });
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::shared_ptr<const folvex_platform::mupdf::PageUpdates> source_;
};

// Releases the early pool's workers however the opening ends.
struct ReleaseLate {
  std::shared_ptr<LateAppearances> late;
  ~ReleaseLate() {
    if (late)
      late->set(nullptr);
  }
};

// The render settings every opening starts its pool with.
folvex_render::raster::RenderConfig opening_render(const std::optional<std::string> &password) {
  folvex_render::raster::RenderConfig render;
  if (password)
    render.password = std::make_shared<const std::string>(*password);
  render.layers = std::make_shared<const std::vector<folvex_render::raster::LayerState>>();
  render.hide_comments = false;
  return render;
}

// Every page's geometry as the interpreter reads it, on a "folvex-summary" thread begun when an
// opening at its first page starts; the opening or the rest of its summary takes it. Dropping it
// waits for the thread.
class PageReading {
public:
  using Result = std::expected<std::expected<DocInfo, OpenError>, std::string>; // or the crash
  static std::shared_ptr<PageReading> start(SharedBuffer bytes,
                                            std::optional<std::string> password) {
    auto reading = std::make_shared<PageReading>();
    // The thread writes only into the reading, which it never outlives: the destructor joins.
    auto run = [state = reading.get(), bytes = std::move(bytes),
                password = std::move(password)] {
      Result read = crash_guard([&] {
        run_hook(OpenStep::Pages);
        return folvex_render::inspect::inspect_pages(bytes, password);
      });
      std::lock_guard guard(state->lock_);
      state->result_ = std::move(read);
      state->ready_.notify_all();
    };
    try {
      reading->thread_ = std::jthread([run]() mutable {
        pthread_setname_np(pthread_self(), "folvex-summary");
        run();
      });
    } catch (const std::system_error &) {
      run(); // no thread to be had: read now
    }
    return reading;
  }
  PageReading() = default;
  PageReading(const PageReading &) = delete;
  PageReading &operator=(const PageReading &) = delete;

  // Waits for the reading; once.
  Result take() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [this] { return result_.has_value(); });
    return *std::exchange(result_, std::nullopt);
  }

private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::optional<Result> result_;
  std::jthread thread_;
};

// The summary of an opening that has read only its first page: every page stands on that page's
// geometry, numbered, until the pages are read.
DocInfo first_page_summary(const folvex_render::inspect::FirstPage &first,
                           const SharedBuffer &bytes) {
  DocInfo info;
  info.version = first.version;
  info.file_size = bytes->size();
  info.pages.assign(first.count, first.page);
  for (std::size_t i = 0; i < info.pages.size(); ++i)
    info.pages[i].label = fmt::format("{}", i + 1);
  return info;
}

constexpr const char *structure_unreadable = "the document structure could not be read for editing";
constexpr std::string_view no_pages = "the document has no pages"; // the interpreter's words

// The catalog's form carries XFA: what decides the XFA steps, read as the summary reads it.
bool has_xfa(const CosDocument &doc) {
  const auto root = doc.root();
  const auto catalog = root ? doc.get(root->num) : nullptr;
  const auto *catalog_dict = catalog ? catalog->as_dict() : nullptr;
  const auto *form = catalog_dict ? catalog_dict->get("AcroForm") : nullptr;
  const auto resolved = form ? doc.resolve(*form) : nullptr;
  const auto *form_dict = resolved ? resolved->as_dict() : nullptr;
  return form_dict && form_dict->contains("XFA");
}

// What an opening holds while an XFA form's steps run on it: its bytes, summary and parse, and
// what the steps make of them.
struct XfaSteps {
  SharedBuffer bytes;
  DocInfo info;
  std::optional<CosDocument> doc;
  std::optional<XfaReport> xfa_report;
  // The engine's own notes; a reopened summary replaces the one they would otherwise be lost in.
  std::vector<std::string> notes;
  bool reopened = false; // `doc` is a new parse: lists read from the old one no longer hold
  bool javascript_off = false; // the session's setting when the opening began
  xfa::OpenPass scripts;       // what the form's opening scripts left for the record
};

// True when an opening's form is laid out from its template (step 4 below has work to do).
bool needs_layout(const Neighbours &seams, const DocInfo &info,
                  const std::optional<CosDocument> &doc) {
  return info.xfa == true && doc && !seams.existing_layout(*doc);
}

// Steps 4 and 5 of an opening, on the interface thread or as the opening's pending work.
void run_xfa_steps(const Neighbours &seams, XfaSteps &at, const std::optional<std::string> &remembered,
                   const folvex_cos::writer::WriteOptions &options) {
  auto &bytes = at.bytes;
  auto &info = at.info;
  auto &doc = at.doc;
  auto &notes = at.notes;
  auto &xfa_report = at.xfa_report;
  // 4. A dynamic XFA form without an earlier layout is laid out now.
  bool laid_out = false;
  if (needs_layout(seams, info, doc)) {
    std::expected<Reopened, std::string> result = std::unexpected(std::string());
    CosDocument copy = doc->clone();
    auto layout = crash_guard([&] { return seams.render_into(copy); });
    std::optional<XfaReport> report;
    if (!layout) {
      result =
          std::unexpected(fmt::format("laying it out failed unexpectedly ({})", layout.error()));
    } else if (!*layout) {
      result = std::unexpected(layout->error());
    } else {
      report = std::move(**layout);
      result = reopen(copy, remembered, options);
    }
    if (result) {
      bytes = std::move(result->bytes);
      info = std::move(result->info);
      doc = std::move(result->doc);
      at.reopened = true;
      xfa_report = std::move(report);
      laid_out = true;
    } else {
      notes.push_back(
          fmt::format("This dynamic XFA form could not be laid out: {}", result.error()));
    }
  }
  // 5. Values that another viewer left in the datasets are taken into the fields.
  if (info.xfa.has_value() && doc && !laid_out) {
    if (auto earlier = seams.existing_layout(*doc))
      xfa_report = std::move(*earlier);
    const auto not_applied = [](const std::string &why) {
      return fmt::format("The values in this form's XFA data could not be applied: {}", why);
    };
    auto adoption = seams.adopt_xfa_values(*doc);
    if (adoption && adoption->failure) {
      notes.push_back(not_applied(*adoption->failure));
    } else if (adoption && !adoption->names.empty()) {
      auto result = reopen(adoption->copy, remembered, options);
      if (result) {
        bytes = std::move(result->bytes);
        info = std::move(result->info);
        doc = std::move(result->doc);
        at.reopened = true;
        notes.push_back(adopted_values_note(adoption->names));
      } else {
        notes.push_back(not_applied(result.error()));
      }
    }
  }

  // 6. The form's opening scripts run on a copy, which is reopened when they changed it.
  if (info.xfa.has_value() && doc) {
    auto &scripts = at.scripts;
    scripts = xfa::open_pass(*doc, info.pages.size(), at.javascript_off);
    if (scripts.changed) {
      // A crash here leaves the form as it was read.
      auto written = crash_guard([&] {
        xfa::run_pass_hook("apply");
        return reopen(*scripts.changed, remembered, options);
      });
      std::expected<Reopened, std::string> result = std::unexpected(std::string());
      if (written)
        result = std::move(*written);
      else
        result = std::unexpected(
            fmt::format("writing their changes failed unexpectedly ({})", written.error()));
      if (result) {
        bytes = std::move(result->bytes);
        info = std::move(result->info);
        doc = std::move(result->doc);
        at.reopened = true;
        if (scripts.note)
          notes.push_back(*scripts.note);
      } else {
        scripts.output.errors.push_back(
            fmt::format("The form's scripts could not be applied: {}", result.error()));
      }
      scripts.changed.reset();
    }
  }
  info.notes.insert(info.notes.end(), notes.begin(), notes.end());
}

std::expected<DocId, OpenError> open_into(Session &session, std::string name,
                                          std::optional<std::string> path, SharedBuffer bytes,
                                          std::optional<std::string> password,
                                          const FirstRender &first, bool first_page);

} // namespace

std::expected<DocId, OpenError> Session::open(std::string name, std::optional<std::string> path,
                                              SharedBuffer bytes,
                                              std::optional<std::string> password) {
  return open_drawing_first(*this, std::move(name), std::move(path), std::move(bytes),
                            std::move(password), {}, OpenRest::Whole);
}

std::expected<DocId, OpenError> Session::open_first_page(std::string name,
                                                         std::optional<std::string> path,
                                                         SharedBuffer bytes,
                                                         std::optional<std::string> password) {
  return open_drawing_first(*this, std::move(name), std::move(path), std::move(bytes),
                            std::move(password), {}, OpenRest::Later);
}

std::expected<DocId, OpenError> open_drawing_first(Session &session, std::string name,
                                                   std::optional<std::string> path,
                                                   SharedBuffer bytes,
                                                   std::optional<std::string> password,
                                                   const FirstRender &first, OpenRest rest) {
  auto outcome = crash_guard([&] {
    return open_into(session, std::move(name), std::move(path), std::move(bytes),
                     std::move(password), first, rest == OpenRest::Later);
  });
  if (!outcome)
    return std::unexpected(
        OpenError::unreadable(fmt::format("reading it failed unexpectedly ({})", outcome.error())));
  return std::move(*outcome);
}

std::expected<DocId, OpenError> Session::open_unguarded(std::string name,
                                                        std::optional<std::string> path,
                                                        SharedBuffer bytes,
                                                        std::optional<std::string> password,
                                                        bool first_page) {
  return open_into(*this, std::move(name), std::move(path), std::move(bytes), std::move(password),
                   {}, first_page);
}

namespace {

std::expected<DocId, OpenError> open_into(Session &session, std::string name,
                                          std::optional<std::string> path, SharedBuffer bytes,
                                          std::optional<std::string> password,
                                          const FirstRender &first, bool first_page) {
  const auto &neighbours = session.neighbours;
  if (!bytes)
    bytes = std::make_shared<const folvex_cos::bytes::Buffer>();
  const std::shared_ptr<const Neighbours> seams_owner =
      neighbours ? neighbours : unavailable_neighbours();
  const Neighbours &seams = *seams_owner;
  const SharedBuffer opened = bytes;
  // 0. The first image starts at once on a pool of its own, which the document keeps when its
  // display bytes and password turn out to be the ones it was started with.
  ReleaseLate late{first ? std::make_shared<LateAppearances>() : nullptr};
  std::optional<folvex_render::raster::RenderPool> early;
  // Opening at the first page reads only the first page here when it can (every page beside it,
  // else); the rest follows on a thread. What was summarised, and with which password, is kept
  // for that rest.
  SharedBuffer summarised = bytes;
  std::optional<std::string> summarised_with = password;
  bool pages_only = false;
  auto summarise = [&](const SharedBuffer &from, const std::optional<std::string> &key) {
    summarised = from;
    summarised_with = key;
    pages_only = first_page;
    return first_page ? folvex_render::inspect::inspect_pages(from, key)
                      : folvex_render::inspect::inspect(from, key);
  };

  // 1. Parse for editing; a crash here only makes the document read-only. The parse runs beside
  // the summary of step 2: the two read the file independently.
  auto parse = [&] {
    return crash_guard([&] {
      run_hook(OpenStep::Parse);
      return CosDocument::open_with_stream_limit(bytes, password, open_stream_limit);
    });
  };
  std::optional<std::invoke_result_t<decltype(parse)>> parsed;
  // Listing the links reads every annotation; it runs on the parse's thread while the summary is
  // still being made, for the document as parsed.
  std::optional<std::vector<LinkItem>> early_links;
  auto list_links = [&] {
    if (!*parsed || !**parsed)
      return;
    try {
      early_links = seams.links(***parsed);
    } catch (...) {
      early_links.reset(); // listed again below
    }
  };
  // The early pool's comments are drawn from the parse as soon as it is done.
  auto publish_appearances = [&] {
    if (!late.late)
      return;
    try {
      late.late->set(parsed && *parsed && **parsed ? detail::page_appearances(neighbours, ***parsed)
                                                   : nullptr);
    } catch (...) {
      late.late->set(nullptr);
    }
  };
  std::expected<DocInfo, OpenError> summary = std::unexpected(OpenError::unreadable({}));
  std::shared_ptr<PageReading> reading; // at the first page: every page, being read
  std::optional<folvex_render::inspect::FirstPage> opened_at;
  {
    std::jthread parser; // joined however the summary ends
    try {
      parser = std::jthread([&] {
        pthread_setname_np(pthread_self(), "folvex-parse");
        try {
          parsed.emplace(parse());
        } catch (...) {
          parsed.reset(); // counts as a crash of the parse
        }
        publish_appearances();
        if (parsed && !first_page)
          list_links();
      });
    } catch (const std::system_error &) {
      parsed.emplace(parse()); // no thread to be had: one step after the other
      publish_appearances();
    }

    // The first page is read and its image started beside the summary: each reads the file's
    // index, and the summary's walk of every page is the longer of the two. The parse that reads
    // the first page is the one the early pool draws from.
    auto start_first = [&] {
      try {
        auto render = opening_render(password);
        if (first)
          render.page_updates = LateAppearances::updates(late.late);
        const auto parse_first = folvex_render::raster::parse(bytes, render.parse_settings());
        if (!parse_first)
          return;
        if (auto page = folvex_render::inspect::first_page(*parse_first)) {
          opened_at = *page;
          if (!first)
            return;
          if (auto request = first(page->page, page->count)) {
            early.emplace(make_pool(bytes, render));
            early->adopt_parse(parse_first);
            early->set_queue({*request});
          }
        }
      } catch (...) {
        opened_at.reset();  // the pages are read whole instead
        early.reset();      // the image is drawn after the opening instead
      }
    };
    std::jthread first_reader; // joined with the parser, before the early pool is looked at
    if (late.late && !first_page) {
      try {
        first_reader = std::jthread([&] {
          pthread_setname_np(pthread_self(), "folvex-first");
          start_first();
        });
      } catch (const std::system_error &) {
        start_first(); // no thread to be had: before the summary
      }
    }

    // 2. Summarise: at the first page, every page is read beside that page alone.
    run_hook(OpenStep::Summarise);
    if (first_page) {
      reading = PageReading::start(bytes, password);
      start_first();
    } else {
      summary = summarise(bytes, password);
    }
  }
  std::optional<CosDocument> doc;
  std::optional<std::string> read_only_reason;
  if (!parsed || !*parsed) {
    read_only_reason = structure_unreadable;
  } else if (!**parsed) {
    read_only_reason = (*parsed)->error().message();
  } else {
    doc = std::move(***parsed);
  }
  if (reading) {
    summarised = bytes;
    summarised_with = password;
    pages_only = true;
    // An XFA form's steps below need every page at once.
    if (opened_at && !(doc && has_xfa(*doc))) {
      summary = first_page_summary(*opened_at, bytes);
    } else {
      auto read = reading->take();
      reading.reset();
      if (!read)
        return std::unexpected(OpenError::unreadable(
            fmt::format("reading it failed unexpectedly ({})", read.error())));
      summary = std::move(*read);
    }
  }

  std::optional<std::string> remembered = password;
  bool empty_owner_view = false;
  if (!summary && summary.error().kind == OpenError::Kind::PasswordRequired && !password && doc &&
      doc->security && !doc->security->restricted && !doc->security->user_password) {
    // Opened as owner with the empty password, which the interpreter does not try as one.
    if (auto view = detail::with_empty_user_password(bytes)) {
      if (auto retried = summarise(*view, std::nullopt)) {
        summary = std::move(retried);
        empty_owner_view = true;
      }
    }
  }
  // A page tree without usable counts, or one the object layer made when it read the file, reads
  // as empty to the interpreter while the walk lists its pages: both read an update with the
  // counts added or the tree written.
  if (doc && (summary ? summary->pages.empty()
                      : summary.error().kind == OpenError::Kind::Unreadable)) {
    if (auto mended = detail::with_page_counts(*doc)) {
      if (auto result = reopen(mended->doc, password, detail::save_options_now())) {
        bytes = std::move(result->bytes);
        summary = std::move(result->info);
        pages_only = false;
        // The notes of reading the file stay: the bytes read again are our own.
        result->doc.notes = doc->notes;
        for (std::string &note : doc->object_notes())
          result->doc.note_repair(std::move(note));
        doc = std::move(result->doc);
        if (mended->added)
          doc->note_repair(detail::page_counts_note);
        if (mended->corrected)
          doc->note_repair(detail::wrong_counts_note);
        if (mended->rewritten)
          doc->note_repair(detail::rewritten_note);
        early_links.reset();
      }
    }
  }
  if (!summary) {
    // A tree that leads to no page says why, when its walk tells.
    if (doc && summary.error().kind == OpenError::Kind::Unreadable &&
        summary.error().detail == no_pages)
      if (const auto fault = detail::page_tree_fault(*doc))
        return std::unexpected(OpenError::unreadable(fmt::format("{}: {}", no_pages, *fault)));
    if (summary.error().kind != OpenError::Kind::WrongPassword)
      return std::unexpected(summary.error());
    const bool accepted = doc && doc->security && doc->security->user_password;
    if (!accepted)
      return std::unexpected(summary.error());
    std::string text = password_text(*doc->security->user_password);
    summary = summarise(bytes, text);
    if (!summary)
      return std::unexpected(summary.error());
    remembered = std::move(text);
  }
  DocInfo info = std::move(*summary);
  // An XFA form's steps below need its whole summary at once.
  if (pages_only && doc && has_xfa(*doc)) {
    info = folvex_render::inspect::complete_summary(summarised, summarised_with, std::move(info));
    pages_only = false;
  }

  // 3. The date and writer options of every reopening below.
  const auto options = detail::save_options_now();

  // 4-6. An XFA form's layout, values and opening scripts: now, or as the opening's pending work
  // when the rest of the opening is put off (the layout of a large form, or scripts that spend
  // their whole budget, would hold the window).
  std::optional<XfaReport> xfa_report;
  const bool xfa_later = first_page && info.xfa.has_value() && doc;
  const bool lays_out = xfa_later && needs_layout(seams, info, doc);
  // A form laid out earlier shows as laid out while its steps run.
  if (xfa_later && !lays_out)
    if (auto earlier = seams.existing_layout(*doc))
      xfa_report = std::move(*earlier);
  xfa::OpenPass scripts;
  if (!xfa_later) {
    XfaSteps steps{std::move(bytes), std::move(info), std::move(doc), std::nullopt, {}, false,
                   session.javascript_off, {}};
    run_xfa_steps(seams, steps, remembered, options);
    scripts = std::move(steps.scripts);
    bytes = std::move(steps.bytes);
    info = std::move(steps.info);
    doc = std::move(steps.doc);
    xfa_report = std::move(steps.xfa_report);
    if (steps.reopened)
      early_links.reset();
  }


  // 7. Editable state.
  std::optional<Editor> editor;
  if (doc) {
    Keys keys{remembered, password};
    editor.emplace();
    editor->doc = std::move(*doc);
    editor->keys = keys;
    editor->saved_bytes = editor->doc.bytes;
    editor->saved_keys = std::move(keys);
    read_only_reason.reset();
  }
  const CosDocument *parsed_doc = editor ? &editor->doc : nullptr;

  // 8. Rendering.
  folvex_render::raster::RenderConfig render = opening_render(remembered);
  // Comments' missing appearances are made page by page as the pages are drawn.
  if (parsed_doc)
    render.page_updates = detail::page_appearances(neighbours, *parsed_doc);
  SharedBuffer display = detail::for_interpreter(empty_owner_view, bytes);
  const bool keep_early = early && display == opened && remembered == password;
  auto pool = keep_early ? std::move(*early) : make_pool(display, render);
  early.reset();
  const bool appended = display != bytes;

  // 9. Content lists of a parsed document: now, or with the rest of the summary.
  std::shared_ptr<detail::PendingSummary> pending;
  std::optional<detail::ContentLists> lists;
  const auto trust = session.trust;
  const auto digests = std::make_shared<folvex_sign::pdf::DigestCache>();
  if (pages_only) {
    std::optional<CosDocument> copy;
    if (editor)
      copy = editor->doc.clone();
    auto rest = [seams_owner, copy = std::move(copy), summarised, summarised_with, bytes, trust,
                 digests,
                 reading = std::move(reading),
                 first = info](const detail::PagesRead &pages_read,
                               std::stop_token stop) mutable {
      if (reading) {
        // Until now every page stood on the first one's geometry; should the reading fail,
        // they stay so.
        auto read = reading->take();
        reading.reset();
        if (read && *read) {
          first = std::move(**read);
          pages_read(first);
        }
      }
      detail::SummaryRest rest;
      if (stop.stop_requested()) {
        rest.info = std::move(first); // nobody takes it: the record is gone
        return rest;
      }
      auto completed = crash_guard([&] {
        run_hook(OpenStep::SummaryRest);
        return folvex_render::inspect::complete_summary(summarised, summarised_with, first, stop);
      });
      if (completed) {
        rest.info = std::move(*completed);
      } else {
        rest.info = std::move(first);
        rest.info.notes.push_back(fmt::format(
            "Document structure inspection crashed and was skipped: {}", completed.error()));
      }
      if (copy && !stop.stop_requested()) {
        auto read = crash_guard([&] {
          return detail::read_content_lists(*seams_owner, *copy, bytes, std::nullopt, trust,
                                            digests, stop);
        });
        rest.lists = read ? std::move(*read) : detail::ContentLists{};
      }
      return rest;
    };
    pending = detail::PendingSummary::start(std::move(rest), info);
  } else if (xfa_later) {
    // The form's steps run on a thread over a copy, while the window shows the form as read (a
    // dynamic form's placeholder); the session takes what they made in as it takes a summary's
    // rest.
    XfaSteps steps{bytes, info, editor->doc.clone(), std::nullopt, {}, false,
                   session.javascript_off, {}};
    // The placeholder's lists are read from a copy of its own should the steps crash midway.
    auto rest = [seams_owner, neighbours, steps = std::move(steps), remembered, options, render,
                 empty_owner_view, trust, digests, placeholder = editor->doc.clone(), opened_with = bytes,
                 lays_out, first = info](const detail::PagesRead &, std::stop_token) mutable {
      detail::SummaryRest rest;
      auto laid = crash_guard([&] {
        run_hook(OpenStep::XfaLayout);
        run_xfa_steps(*seams_owner, steps, remembered, options);
        return true;
      });
      if (!laid) {
        if (lays_out)
          first.notes.push_back(fmt::format("This dynamic XFA form could not be laid out: laying "
                                            "it out failed unexpectedly ({})",
                                            laid.error()));
        steps = XfaSteps{opened_with, std::move(first), std::move(placeholder),
                         std::nullopt, {}, false};
        if (!lays_out)
          steps.scripts.output.errors.push_back(fmt::format(
              "The form's scripts could not run: its scripts failed unexpectedly ({})",
              laid.error()));
      }
      rest.info = std::move(steps.info);
      rest.xfa_report = std::move(steps.xfa_report);
      rest.xfa_template = std::move(steps.scripts.kept);
      rest.script_output = std::move(steps.scripts.output);
      rest.scripts_too_long = steps.scripts.too_long;
      if (steps.reopened && steps.doc) {
        rest.form.emplace(detail::LaidOutForm{steps.bytes,
                                              detail::for_interpreter(empty_owner_view, steps.bytes),
                                              std::move(*steps.doc), render, std::nullopt});
        auto &form = *rest.form;
        // The pool starts here, off the interface thread; should it fail, the session makes it.
        auto drawn = crash_guard([&] {
          form.render.page_updates = detail::page_appearances(neighbours, form.doc);
          form.pool.emplace(make_pool(form.display_bytes, form.render));
          return true;
        });
        if (!drawn) {
          form.render.page_updates = nullptr;
          form.pool.reset();
        }
      }
      const CosDocument &listed = rest.form ? rest.form->doc : *steps.doc;
      auto read = crash_guard([&] {
        return detail::read_content_lists(*seams_owner, listed,
                                          rest.form ? rest.form->bytes : steps.bytes,
                                          std::nullopt, trust, digests);
      });
      rest.lists = read ? std::move(*read) : detail::ContentLists{};
      return rest;
    };
    pending = detail::PendingSummary::start(std::move(rest), info, "folvex-xfa-open");
  } else if (editor) {
    lists = detail::read_content_lists(seams, editor->doc, bytes, std::move(early_links), trust,
                                       digests);
  }

  // 10. Identity.
  const DocId id{session.last_id + 1};
  std::vector<std::string> warnings;
  // 11. An XFA form's notes are shown to the user as well.
  if (info.xfa.has_value())
    note_warnings(warnings, info.notes);
  session.documents.push_back(Document{
      .name = std::move(name),
      .path = std::move(path),
      .bytes = std::move(bytes),
      .display_bytes = std::move(display),
      .info = std::move(info),
      .pool = std::move(pool),
      .password = std::move(remembered),
      .read_only_reason = std::move(read_only_reason),
      .marks = {},
      .added = {},
      .links = {},
      .editor = std::move(editor),
      .render = std::move(render),
      .xfa_report = std::move(xfa_report),
      .warnings = std::move(warnings),
      .pending_js = {},
      .pending_summary = std::move(pending),
      .id = id,
      .empty_owner_view = empty_owner_view,
      .display_appended = appended,
  });
  session.last_id = id.value;
  session.documents.back().xfa_template = std::move(scripts.kept);
  session.documents.back().pending_js.append(std::move(scripts.output));
  if (scripts.too_long)
    session.documents.back().pending_js.errors.push_back(xfa::too_long_line);
  session.documents.back().trust = trust;
  session.documents.back().digests = digests;
  if (lists)
    detail::take_content_lists(session.documents.back(), std::move(*lists));
  return id;
}

} // namespace

} // namespace folvex_engine
