#pragma once
// Native file dialogs on Linux: the desktop portal over the session bus, zenity or kdialog, and
// a scripted stand-in that tests (and later the automation channel) answer from a file. A
// backend shows one dialog and blocks its caller until the dialog is answered, so it is called
// from a worker thread, never from the UI thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::file_dialog {

enum class Kind : std::uint8_t { OpenFile, OpenFiles, Folder, SaveFile };

// A filter: its display name and file extensions without the dot ("pdf"), matched in any case.
struct Filter {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const Filter &) const = default;
};

struct Dialog {
  Kind kind = Kind::OpenFile;
  std::optional<std::string> title;
  std::vector<Filter> filters;
  std::optional<std::string> default_name; // save dialogs: a plain file name
  bool operator==(const Dialog &) const = default;
};

struct DialogError {
  enum class Kind : std::uint8_t {
    NoBackend, // nothing can show a dialog here
    Failed,    // the backend could not show the dialog or gave a broken answer
  };
  Kind kind = Kind::Failed;
  std::string detail;
  std::string message() const;
};

// The answer: the chosen paths in the dialog's order, empty when the user cancelled.
using Answer = std::expected<std::vector<std::filesystem::path>, DialogError>;

class Backend {
public:
  virtual ~Backend() = default;
  // Shows the dialog and waits for its answer. Safe to call from any thread, one call at a time.
  virtual Answer show(const Dialog &dialog) = 0;
};

// zenity and kdialog output is read up to this much; a longer answer is refused.
constexpr std::size_t max_answer_bytes = 1 << 20;

// The XDG desktop portal's FileChooser on the session bus (DBUS_SESSION_BUS_ADDRESS).
std::shared_ptr<Backend> portal_backend();
// zenity or kdialog, started by argument vector from PATH.
std::shared_ptr<Backend> zenity_backend();
std::shared_ptr<Backend> kdialog_backend();
// Answers from `script`: each dialog takes its next line ("cancel", or tab-separated paths; the
// end of the file cancels). Each dialog is appended to `log` as one JSON line (kind, title,
// filters, default name) when a log is given.
std::shared_ptr<Backend> script_backend(std::filesystem::path script,
                                        std::optional<std::filesystem::path> log);

// The backend the environment asks for: FOLVEX_FILE_DIALOG set to "portal", "zenity",
// "kdialog" or "script:<file>" forces one (FOLVEX_FILE_DIALOG_LOG names the script's log);
// otherwise each dialog tries the portal, then zenity, then kdialog, and answers NoBackend when
// none is there. Reads the environment once, here.
std::shared_ptr<Backend> system_backend();

// A path from a portal answer: a file URI with an empty or "localhost" host, percent-decoded.
// Refuses other schemes and hosts, broken escapes and an encoded NUL.
std::expected<std::filesystem::path, std::string> path_from_file_uri(std::string_view uri);

// The glob that matches an extension in any letter case: "pdf" gives "*.[pP][dD][fF]".
std::string any_case_glob(std::string_view extension);

} // namespace folvex_platform::file_dialog
