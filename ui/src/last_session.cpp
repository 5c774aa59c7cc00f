// The documents to reopen at the next start.
#include "folvex/ui/last_session.h"

#include <filesystem>
#include <system_error>

#include "text_util.h"

namespace folvex_ui {

namespace json = folvex_platform::json;

namespace last_session {

// Reads leniently: a missing or mistyped field never fails the whole session, it only leaves that
// part empty.
LastSession LastSession::from_json(const json::Value& value) {
  LastSession out;
  if (const auto* files = value.find("files"); files && files->array()) {
    for (const auto& element : *files->array()) {
      // Only accepted files count toward the limit; skipped entries do not.
      if (out.files.size() >= max_files) break;
      const auto* path = element.find("path");
      if (!path || !path->string() || path->string()->empty()) continue;
      std::uint64_t page = 0;
      // A page that is missing, negative or not an integer becomes 0, and the file is still kept.
      if (const auto* p = element.find("page"); p && p->unsigned_integer()) {
        page = *p->unsigned_integer();
      } else if (p && p->integer() && *p->integer() >= 0) {
        page = static_cast<std::uint64_t>(*p->integer());
      }
      out.files.emplace_back(*path->string(), page);
    }
  }
  if (const auto* active = value.find("active"); active && active->string()) {
    out.active = *active->string();
  }
  return out;
}

json::Value LastSession::to_json() const {
  json::Array files_out;
  for (const auto& [path, page] : files) {
    files_out.push_back(json::Object{{"page", json::Value(page)}, {"path", json::Value(path)}});
  }
  // With no active file a null is written; from_json ignores it because it is not a string.
  return json::Object{{"active", active ? json::Value(*active) : json::Value()},
                      {"files", json::Value(std::move(files_out))}};
}

// Resolves against the current directory without needing the file to exist. On an error the path
// comes back as given.
std::string absolute(std::string_view path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(std::filesystem::path(path), ec);
  return ec ? std::string(path) : abs.string();
}

}  // namespace last_session


}  // namespace folvex_ui
