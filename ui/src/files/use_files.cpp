// Routing chosen files to what asked for them: reading chosen paths through the bounded reader,
// one new PDF from several files, and the find-and-redact word list.
#include <sys/stat.h>

#include <fmt/format.h>

#include "folvex/engine/session.h"
#include "folvex/engine/sources.h"
#include "folvex/organize/combine.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/files/names.h"
#include "folvex/ui/files/word_list.h"

namespace folvex_ui {

namespace {

using pickers::Purpose;

// Only the last path component reaches chosen_name, so the folders above the file never appear in
// a notice or a document name built from it.
std::string name_of(const std::filesystem::path& path) {
  return files::chosen_name(path.filename().native());
}

// Reads a chosen file whole: only a regular file, within the open-file cap, so that a FIFO or
// a device never stalls the window. The failure is shown.
std::optional<files::NamedFile> read_chosen(FolvexApp& app, const std::filesystem::path& path,
                                            std::uint64_t limit = max_open_file_bytes) {
  // The name is made before the read because the failure notice needs it as much as the result
  // does.
  std::string name = name_of(path);
  auto bytes = read_regular_file(path, limit, true);
  if (!bytes) {
    app.notify_fmt("Couldn't read {name}: {e}", {{"name", name}, {"e", bytes.error()}});
    return std::nullopt;
  }
  return files::NamedFile{std::move(name), std::move(*bytes)};
}

// The 1 MB in this sentence is written out, not derived from files::max_word_list_bytes, so a
// change to that cap has to be made here as well.
void too_large_for_word_list(FolvexApp& app, std::string_view name) {
  app.notify_fmt("{name} is too large for a word list (at most 1 MB).", {{"name", name}});
}

}  // namespace

// Purpose arrives as its raw number and is cast back here. Combine, CreatePdf, OcrFiles and
// WordList leave early with their paths; any other purpose has its files read below and goes on to
// use_files with the bytes. An empty choice changes nothing.
void FolvexApp::use_paths(std::uint8_t purpose, std::vector<std::filesystem::path> paths) {
  if (paths.empty()) return;
  const auto use = static_cast<Purpose>(purpose);
  // The Combine tab's job reads and assesses its own files.
  if (use == Purpose::Combine) return stage_combine_paths(std::move(paths));
  if (use == Purpose::CreatePdf) return create_pdf_from_paths(paths);
  // Batch recognition's worker reads each file in its turn, not all of them here first.
  if (use == Purpose::OcrFiles) return ocr_files(std::move(paths));
  // A word list comes from one file: the first path counts and the rest are ignored.
  if (use == Purpose::WordList) {
    const auto& path = paths.front();
    struct stat info {};
    // The size means something only for a regular file, hence S_ISREG first. If stat itself fails,
    // the code goes on to the reader, whose error then becomes the notice.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > files::max_word_list_bytes) {
      return too_large_for_word_list(*this, name_of(path));
    }
    // Read within the cap too: a file that grew after the check is refused, not read on.
    auto bytes = read_regular_file(path, files::max_word_list_bytes, true);
    if (!bytes) {
      // The reader reports failure as text, so "too large" is recognised by comparing the whole
      // sentence, cap included. The wording must stay equal to the reader's; with any difference
      // the user gets the general "Couldn't read" notice instead.
      if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        if (bytes.error() == fmt::format("the file is larger than {} bytes", files::max_word_list_bytes))
          return too_large_for_word_list(*this, name_of(path));
      return notify_fmt("Couldn't read {name}: {e}", {{"name", name_of(path)}, {"e", bytes.error()}});
    }
    return load_word_list({name_of(path), std::move(*bytes)});
  }
  // All or nothing: if the third of three files can't be read, the two buffers already gathered
  // here are dropped and use_files is never called.
  std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>> chosen;
  for (const auto& path : paths) {
    auto file = read_chosen(*this, path);
    if (!file) return;  // nothing of the answer is used
    chosen.emplace_back(std::move(file->name), std::move(file->bytes));
  }
  use_files(purpose, std::move(chosen));
}

// Takes files whose bytes are already in memory and sends them on by purpose. ReplacePages and
// WordList use the first file alone and do nothing for an empty list, since front() needs an
// element.
void FolvexApp::use_files(std::uint8_t purpose,
                          std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>> given) {
  files::NamedFiles list;
  for (auto& [name, bytes] : given) list.push_back({std::move(name), std::move(bytes)});
  switch (static_cast<Purpose>(purpose)) {
    case Purpose::InsertPages: return insert_files(std::move(list));
    case Purpose::ReplacePages:
      if (!list.empty()) start_replace(std::move(list.front().name), std::move(list.front().bytes));
      return;
    case Purpose::CreatePdf: return create_pdf_from(std::move(list));
    case Purpose::WordList:
      if (!list.empty()) load_word_list(list.front());
      return;
    case Purpose::Combine: {
      std::vector<combine_ui::Incoming> inputs;
      for (auto& file : list) inputs.push_back({std::move(file.name), std::nullopt, std::nullopt,
                                                std::move(file.bytes)});
      return stage_combine_with(std::move(inputs));
    }
    case Purpose::OcrFiles:
      // use_paths hands batch recognition its paths: its worker reads the files itself.
      return;
    // Only the purpose number and the file's name are recorded in handed_over; the bytes are
    // dropped with the list.
    case Purpose::Open:
      for (const auto& file : list)
        handed_over.push_back(fmt::format("use_files {} {}", purpose, file.name));
      return;
  }
}

// A file that can't be read stops the whole job here, whereas create_pdf_from merely leaves out
// one that was read but can't be converted.
void FolvexApp::create_pdf_from_paths(const std::vector<std::filesystem::path>& paths) {
  files::NamedFiles list;
  for (const auto& path : paths) {
    auto file = read_chosen(*this, path);
    if (!file) return;  // nothing is created
    list.push_back(std::move(*file));
  }
  create_pdf_from(std::move(list));
}

// Two kinds of failure are kept apart. A file that doesn't convert is noted in left_out and the
// loop goes on; an error in opening, adding, finishing or writing ends the job with a notice. With
// three files of which b.dat doesn't convert, converted ends at 2 and the message reads "Created a
// PDF from 2 files; left out: b.dat".
void FolvexApp::create_pdf_from(files::NamedFiles list) {
  if (list.empty()) return;
  folvex_organize::import::Combiner combination;
  std::vector<std::string> left_out;
  std::size_t converted = 0;
  const auto failed = [this](std::string_view e) {
    notify_fmt("Couldn't create a PDF: {e}", {{"e", e}});
  };
  for (const auto& file : list) {
    auto pdf = folvex_engine::Session::convert_to_pdf(file.name, file.bytes);
    if (!pdf) {
      left_out.push_back(file.name);
      continue;
    }
    // Counted before the document is added, yet the number still holds at the end, because a
    // failure to open or add it returns from the function.
    ++converted;
    const std::string source = files::source_name(file.name);
    auto doc = folvex_engine::source_document(pdf->bytes, std::nullopt);
    if (!doc) return failed(fmt::format("{}: {}", source, doc.error().message()));
    if (auto added = combination.add(*doc, source, std::nullopt); !added)
      return failed(added.error().message());
  }
  // Checked before finish(), so that a combination with nothing in it is never finished or
  // written.
  if (converted == 0)
    return notify_tr("None of those files can be made into a PDF; use PDFs, images or .txt files");
  // finish() is called on the moved combiner, which ends its use: every add has to come before
  // this line.
  auto finished = std::move(combination).finish();
  if (!finished) return failed(finished.error().message());
  auto bytes = folvex_engine::Session::write_new(*finished);
  if (!bytes) return failed(bytes.error().message());
  const std::string n = fmt::format("{}", converted);
  std::string message;
  if (left_out.empty()) {
    message = i18n::fmt(i18n::t("Created a PDF from {n} files"), {{"n", n}});
  } else {
    std::string names;
    for (const auto& name : left_out) names += (names.empty() ? "" : ", ") + name;
    message = i18n::fmt(i18n::t("Created a PDF from {n} files; left out: {names}"),
                        {{"n", n}, {"names", names}});
  }
  // The view is switched to organizing only if the new document opened, and active() may still
  // give null, so the pointer is tested.
  if (open_created("Combined.pdf", std::move(*bytes), message)) {
    if (canvas::DocView* view = active()) view->organize = true;
  }
}

// The size is checked again because bytes handed straight to use_files haven't passed the cap in
// use_paths. A file without bytes, or one over the cap, leaves the draft as it was; otherwise its
// entries replace the old list rather than extend it, and the search switches to word-list mode.
void FolvexApp::load_word_list(const files::NamedFile& file) {
  if (!file.bytes) return;
  if (file.bytes->size() > files::max_word_list_bytes) return too_large_for_word_list(*this, file.name);
  const auto entries = files::word_list(files::decode_text(*file.bytes));
  std::string text;
  for (const auto& entry : entries) {
    // The newline goes between entries, not after the last: "alpha" and "beta" become
    // "alpha\nbeta".
    if (!text.empty()) text.push_back('\n');
    text += entry;
  }
  drafts.redact_search.word_list = std::move(text);
  drafts.redact_search.mode = RedactSearchDraft::Mode::WordList;
}

}  // namespace folvex_ui
