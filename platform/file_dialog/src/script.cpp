// The scripted stand-in: answers dialogs from the lines of a file and logs what was asked.
#include <fstream>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "backends.h"
#include "folvex/platform/json.h"

namespace folvex_platform::file_dialog {

namespace {

// A script file larger than this is not a test's script.
constexpr std::uintmax_t max_script_bytes = 16 << 20;

std::string_view kind_name(Kind kind) {
  switch (kind) {
  case Kind::OpenFile:
    return "open_file";
  case Kind::OpenFiles:
    return "open_files";
  case Kind::Folder:
    return "folder";
  case Kind::SaveFile:
    return "save_file";
  }
  return "open_file";
}

std::string log_line(const Dialog &dialog) {
  namespace json = folvex_platform::json;
  json::Array filters;
  for (const auto &filter : dialog.filters) {
    json::Array extensions;
    for (const auto &ext : filter.extensions)
      extensions.emplace_back(ext);
    filters.emplace_back(json::Object{{"name", json::Value(filter.name)},
                                      {"extensions", json::Value(std::move(extensions))}});
  }
  json::Object line{
      {"kind", json::Value(kind_name(dialog.kind))},
      {"title", dialog.title ? json::Value(*dialog.title) : json::Value()},
      {"filters", json::Value(std::move(filters))},
      {"default_name", dialog.default_name ? json::Value(*dialog.default_name) : json::Value()},
  };
  return json::write(json::Value(std::move(line)));
}

class Script final : public Backend {
public:
  Script(std::filesystem::path script, std::optional<std::filesystem::path> log)
      : script_(std::move(script)), log_(std::move(log)) {}

  Answer show(const Dialog &dialog) override {
    std::lock_guard lock(mutex_);
    if (log_) {
      std::ofstream out(*log_, std::ios::app | std::ios::binary);
      out << log_line(dialog) << '\n';
      if (!out)
        return std::unexpected(DialogError{DialogError::Kind::Failed,
                                           fmt::format("couldn't write {}", log_->string())});
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(script_, ec);
    if (ec)
      return std::unexpected(DialogError{DialogError::Kind::Failed,
                                         fmt::format("couldn't read {}: {}", script_.string(),
                                                     ec.message())});
    if (size > max_script_bytes)
      return std::unexpected(
          DialogError{DialogError::Kind::Failed, fmt::format("{} is too large", script_.string())});
    std::ifstream in(script_, std::ios::binary);
    std::string line;
    for (std::size_t i = 0; i <= taken_; ++i) {
      // The end of the script cancels without using up a line: one written later answers the
      // next dialog, so a script may add each answer just before it opens the dialog.
      if (!std::getline(in, line))
        return std::vector<std::filesystem::path>{};
    }
    ++taken_;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line == "cancel" || line.empty())
      return std::vector<std::filesystem::path>{};
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start <= line.size()) {
      auto tab = line.find('\t', start);
      if (tab == std::string::npos)
        tab = line.size();
      if (tab > start)
        paths.emplace_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    return detail::paths_for(dialog.kind, std::move(paths));
  }

private:
  std::mutex mutex_; // one dialog at a time reads the script
  std::filesystem::path script_;
  std::optional<std::filesystem::path> log_;
  std::size_t taken_ = 0; // lines used so far
};

} // namespace

std::shared_ptr<Backend> script_backend(std::filesystem::path script,
                                        std::optional<std::filesystem::path> log) {
  return std::make_shared<Script>(std::move(script), std::move(log));
}

} // namespace folvex_platform::file_dialog
