// The shared pieces of the dialogs: error texts, filter globs, portal URIs and the choice of
// the backend.
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "backends.h"
#include "folvex/platform/percent.h"

namespace folvex_platform::file_dialog {

// A kind that matches neither case falls past the switch and yields the bare detail.
std::string DialogError::message() const {
  switch (kind) {
  case Kind::NoBackend:
    return fmt::format("no file dialog is available ({})", detail);
  case Kind::Failed:
    return fmt::format("the file dialog failed: {}", detail);
  }
  return detail;
}

// Letters become two-letter brackets, so a case-sensitive matcher still accepts both spellings:
// "7z" gives "*.7[zZ]" and "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]". The extension is expected
// without its leading dot, since "*." is put in front here.
std::string any_case_glob(std::string_view extension) {
  std::string glob = "*.";
  for (const char c : extension) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (lower || upper) {
      const char l = lower ? c : static_cast<char>(c - 'A' + 'a');
      const char u = static_cast<char>(l - 'a' + 'A');
      glob += '[';
      glob += l;
      glob += u;
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // In brackets a wildcard stands for itself, so the extension "a*" gives "*.[aA][*]" and
      // matches a real asterisk only.
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

namespace {

// Only the text is folded, so the prefix has to be passed in lower case. The folding covers ASCII
// letters and doesn't depend on the locale.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i])
      return false;
  }
  return true;
}

} // namespace

std::expected<std::filesystem::path, std::string> path_from_file_uri(std::string_view uri) {
  if (!starts_with_nocase(uri, "file://"))
    return std::unexpected(fmt::format("not a file address: {}", uri));
  std::string_view rest = uri.substr(7);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos)
    return std::unexpected(fmt::format("no path in {}", uri));
  const std::string_view host = rest.substr(0, slash);
  // The length test turns the prefix test into an equality: "LOCALHOST" passes,
  // "localhost.example" doesn't.
  if (!host.empty() && !(host.size() == 9 && starts_with_nocase(host, "localhost")))
    return std::unexpected(fmt::format("a file on another computer: {}", uri));
  std::string_view encoded = rest.substr(slash);
  std::string path;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    // Tested on the raw text, before decoding, so a file name that really holds '#' still works
    // when it arrives as %23.
    if (c == '?' || c == '#')
      return std::unexpected(fmt::format("a query or fragment in {}", uri));
    if (c != '%') {
      path += c;
      continue;
    }
    const auto decoded = percent::escape_at(encoded, i);
    if (!decoded)
      return std::unexpected(fmt::format("a broken escape in {}", uri));
    // A NUL would end the name early once the path is handed to the system as a C string.
    if (*decoded == '\0')
      return std::unexpected(fmt::format("an encoded NUL in {}", uri));
    path += *decoded;
    // Steps over the two hex digits; the loop's own increment steps over the '%'.
    i += 2;
  }
  return std::filesystem::path(path);
}

namespace detail {

// Cuts an answer to what the kind of dialog allows: two paths stay two for OpenFiles, and become
// the first one for the other kinds. An empty list, which means cancelled, passes unchanged.
std::vector<std::filesystem::path> paths_for(Kind kind, std::vector<std::filesystem::path> paths) {
  if (kind != Kind::OpenFiles && paths.size() > 1)
    paths.resize(1);
  return paths;
}

// NoBackend is the one error kind that lets Chain go on to its next backend, so use this only when
// no dialog was shown.
DialogError missing(std::string detail) { return {DialogError::Kind::NoBackend, std::move(detail)}; }

} // namespace detail

namespace {

// The portal, then zenity, then kdialog: the first that is there shows the dialog.
class Chain final : public Backend {
public:
  Answer show(const Dialog &dialog) override {
    std::string why;
    for (const auto &backend : backends_) {
      auto answer = backend->show(dialog);
      // A choice, a cancel (an empty list) and a Failed error all end the search, so the user
      // isn't asked a second time by another program.
      if (answer || answer.error().kind != DialogError::Kind::NoBackend)
        return answer;
      // The reasons add up in the order tried, as in "no session bus (...); zenity is not
      // installed; kdialog is not installed".
      why += (why.empty() ? "" : "; ") + answer.error().detail;
    }
    return std::unexpected(detail::missing(why));
  }
  std::vector<std::shared_ptr<Backend>> backends_{portal_backend(), zenity_backend(),
                                                  kdialog_backend()};
};

// A forced choice that the environment named wrongly.
class Refused final : public Backend {
public:
  explicit Refused(std::string why) : why_(std::move(why)) {}
  // The wrong name surfaces as an error when a dialog is asked for; no other backend is tried in
  // its place.
  Answer show(const Dialog &) override { return std::unexpected(detail::missing(why_)); }

private:
  std::string why_;
};

} // namespace

// The environment is read at each call. Unset or empty gives the chain; a forced backend stands
// alone, so its NoBackend error reaches the caller without a fallback.
std::shared_ptr<Backend> system_backend() {
  const char *forced = std::getenv("FOLVEX_FILE_DIALOG");
  if (forced == nullptr || *forced == '\0')
    return std::make_shared<Chain>();
  const std::string_view name(forced);
  if (name == "portal")
    return portal_backend();
  if (name == "zenity")
    return zenity_backend();
  if (name == "kdialog")
    return kdialog_backend();
  // The prefix is 7 characters long, so "script:a.txt" gives the file "a.txt", while a bare
  // "script:" names no file and is refused below.
  if (name.starts_with("script:") && name.size() > 7) {
    const char *log = std::getenv("FOLVEX_FILE_DIALOG_LOG");
    std::optional<std::filesystem::path> log_path;
    if (log != nullptr && *log != '\0')
      log_path = log;
    return script_backend(std::string(name.substr(7)), std::move(log_path));
  }
  return std::make_shared<Refused>(
      fmt::format("FOLVEX_FILE_DIALOG must be portal, zenity, kdialog or script:<file>, not {}", name));
}

} // namespace folvex_platform::file_dialog
