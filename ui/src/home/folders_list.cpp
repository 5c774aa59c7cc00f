// Listing a pinned folder and naming it: the worker's one-level read and the folder's labels.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <thread>
#include <vector>

#include "folvex/ui/home/folders.h"
#include "base/utf8.h"

namespace folvex_ui::folders_ui {

// Reads one level of a folder into a sorted, capped list of PDFs, and turns paths into the short
// names and locations shown on Home. A path to be pinned goes through clean first, which yields
// one normalised absolute form or nothing. list does the disk reading and is meant for the thread
// that start_named_thread detaches; the label functions work on the text of the path alone.
// Nothing here keeps state between calls, so results depend on the arguments and, for list, on the
// disk.
std::optional<std::string> clean(std::string_view input) {
  auto t = text::trim_white_space(input);
  std::size_t chars = 0;
  // Counts code points, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "é" is two
  // bytes but adds 1 to the length checked below.
  for (const char c : t) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (t.empty() || chars > max_folder_chars || t.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // A path made of separators alone, such as "/", is left as it is; stripping it would lose the
  // root. Otherwise "/a/b//" becomes "/a/b", so the same folder compares equal when pinned twice.
  // A separator right after a colon stays.
  if (t.find_first_not_of("/\\") != std::string_view::npos) {
    while (t.size() > 1 && (t.back() == '/' || t.back() == '\\') && t[t.size() - 2] != ':') {
      t.remove_suffix(1);
    }
  }
  if (!t.starts_with('/')) return std::nullopt;
  return std::string(t);
}

namespace {

bool has_pdf_extension(std::string_view name) {
  // The last dot decides, so "a.pdf.txt" fails. A name whose sole dot comes first, like ".pdf",
  // has no extension. OR with 0x20 folds ASCII capitals, so "A.PDF" passes.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const auto ext = name.substr(dot + 1);
  return ext.size() == 3 && (ext[0] | 0x20) == 'p' && (ext[1] | 0x20) == 'd' &&
         (ext[2] | 0x20) == 'f';
}

// Newer first; files without a time after those with one; then names by bytes.
bool listed_before(const FolderFile& a, const FolderFile& b) {
  // Once this test is past, both files have a time or both lack one, which is why the next line
  // checks a alone.
  if (a.modified.has_value() != b.modified.has_value()) return a.modified.has_value();
  if (a.modified && *a.modified != *b.modified) {
    if (a.modified->seconds != b.modified->seconds) return a.modified->seconds > b.modified->seconds;
    return a.modified->nanos > b.modified->nanos;
  }
  return a.name < b.name;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

FolderListing list(const std::string& path) {
  FolderListing out;
  out.path = path;
  // The stream owns the descriptor fetched below, so closing it on any return also ends fd; fd
  // must not be closed separately.
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) {
    out.unreadable = true;
    return out;
  }
  const int fd = ::dirfd(dir.get());
  const std::string prefix = path.ends_with('/') ? path : path + "/";
  std::vector<FolderFile> kept;
  std::size_t examined = 0;
  while (examined < max_entries_examined) {
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;  // the end, or an entry the system could not read
    const std::string_view raw(entry->d_name);
    if (raw == "." || raw == "..") continue;
    // Hidden files and other file types count towards the limit too, which bounds the work in a
    // huge folder even if it holds no PDFs.
    ++examined;
    if (raw.starts_with('.') || !has_pdf_extension(raw)) continue;
    // Links are followed: a link to a PDF is listed, a dangling or looping one is skipped.
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    FolderFile file;
    file.name = utf8::lossy(raw);
    file.path = utf8::lossy(prefix) + file.name;
    // The range check keeps an odd nanosecond value from being cast to unsigned; such a file is
    // listed without a time and sorts last.
    if (info.st_mtim.tv_nsec >= 0 && info.st_mtim.tv_nsec < 1000000000) {
      file.modified = FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                               static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
    }
    file.size = static_cast<std::uint64_t>(info.st_size);
    kept.push_back(std::move(file));
  }
  // Sorting has to precede the cut, or the files kept would be the first ones read instead of the
  // newest. total is taken in between, so it still counts the files dropped by the cut.
  std::stable_sort(kept.begin(), kept.end(), listed_before);
  out.total = kept.size();
  if (kept.size() > max_listed_files) kept.resize(max_listed_files);
  out.files = std::move(kept);
  return out;
}

// The thread is detached and can't be joined, so body must own what it uses and let no exception
// out, which would end the process. Naming the thread is left to body.
bool start_named_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (...) {
    return false;  // the system refused a thread
  }
}

std::string folder_name(std::string_view path) {
  const std::filesystem::path p{std::string(path)};
  const auto last = p.filename();
  // For "/" there is no last component, so the whole path serves as the name.
  if (last.empty() || last == "." || last == "..") return utf8::lossy(path);
  return utf8::lossy(last.string());
}

namespace {

// The components of an absolute path as texts, the root first as "/"; empty ones (from
// repeated or trailing separators) dropped.
std::vector<std::string> components(const std::filesystem::path& p) {
  std::vector<std::string> out;
  for (const auto& part : p) {
    auto s = part.string();
    if (!s.empty()) out.push_back(std::move(s));
  }
  return out;
}

std::string joined(std::span<const std::string> parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += " \u203A ";
    out += utf8::lossy(part);
  }
  return out;
}

}  // namespace

// Describes where a folder lies, without its own name. With home "/Users/ana",
// "/Users/ana/Documents/Scans" gives "Documents" and "/Users/ana/Scans" gives "~"; a folder
// outside home gives its full parent path.
std::string location_in(std::string_view path, std::optional<std::string_view> home) {
  const std::filesystem::path p{std::string(path)};
  std::filesystem::path parent = p.has_relative_path() ? p.parent_path() : p;
  if (parent.empty()) parent = p;
  const std::string parent_text = utf8::lossy(parent.string());
  if (!home || home->empty()) return parent_text;
  const auto home_parts = components(std::filesystem::path{std::string(*home)});
  const auto parts = components(parent);
  // Comparing whole components keeps "/Users/ana2" from passing as a folder inside "/Users/ana".
  if (home_parts.empty() || parts.size() < home_parts.size() ||
      !std::equal(home_parts.begin(), home_parts.end(), parts.begin())) {
    return parent_text;
  }
  std::span<const std::string> below(parts.data() + home_parts.size(),
                                     parts.size() - home_parts.size());
  if (below.empty()) return "~";
  std::optional<std::string> label;
  // Three components are needed because the third names the drive. They are replaced by the label:
  // Library/CloudStorage/Dropbox/Work becomes "Dropbox › Work".
  if (below.size() >= 3 && below[0] == "Library") {
    if (below[1] == "CloudStorage") {
      label = cloud_drive(utf8::lossy(below[2]));
    } else if (below[1] == "Mobile Documents" && below[2] == "com~apple~CloudDocs") {
      label = "iCloud Drive";
    }
    if (label) below = below.subspan(3);
  }
  if (!label) return joined(below);
  if (below.empty()) return *label;
  return *label + " \u203A " + joined(below);
}

// Splits a sync folder's name at its first dash into provider and account. "GoogleDrive-work-2"
// gives "Google Drive · work", as the account ends at the next dash; "Dropbox" has no account and
// stays bare.
std::string cloud_drive(std::string_view name) {
  const auto dash = name.find('-');
  std::string provider(name.substr(0, dash));
  std::string_view rest = dash == std::string_view::npos ? std::string_view{} : name.substr(dash + 1);
  constexpr std::string_view shared = "SharedLibraries-";
  if (provider == "GoogleDrive") {
    provider = "Google Drive";
  } else if (provider == "OneDrive" && rest.starts_with(shared)) {
    provider = "SharePoint";
    rest.remove_prefix(shared.size());
  }
  std::string_view account = rest.substr(0, rest.find('-'));
  std::string cut;
  std::size_t chars = 0, end31 = 0;
  for (std::size_t i = 0; i < account.size();) {
    const auto d = utf8::decode_at(account, i);
    i += d.length;
    if (++chars == 31) end31 = i;
  }
  // An account of 32 characters stays whole; one of 40 becomes its first 31 plus "…", again 32.
  // end31 is a byte offset, so the cut never splits a character. account then points into cut,
  // which must outlive it.
  if (chars > 32) {
    cut = std::string(account.substr(0, end31)) + "\u2026";
    account = cut;
  }
  if (account.empty()) return provider;
  return provider + " \u00B7 " + std::string(account);
}

}  // namespace folvex_ui::folders_ui
