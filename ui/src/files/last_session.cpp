// The documents to reopen at the next start.
#include "folvex/ui/files/last_session.h"

#include <filesystem>
#include <system_error>

#include "base/text_util.h"
#include "base/utf8.h"

namespace folvex_ui {

namespace json = folvex_platform::json;

namespace last_session {

// Reads leniently: an entry without a usable path is skipped and the rest are kept, and a missing
// list leaves none.
LastSession LastSession::from_json(const json::Value& value) {
  LastSession out;
  if (const auto* files = value.find("files"); files && files->array()) {
    for (const auto& element : *files->array()) {
      // Counts the entries kept, so skipped ones do not use up the limit.
      if (out.files.size() >= max_files) break;
      const auto* path = element.find("path");
      if (!path || !path->string() || path->string()->empty()) continue;
      std::uint64_t page = 0;
      // Missing, negative, fractional or not a number: the first page.
      if (const auto* p = element.find("page"); p && p->unsigned_integer()) {
        page = *p->unsigned_integer();
      } else if (p && p->integer() && *p->integer() >= 0) {
        page = static_cast<std::uint64_t>(*p->integer());
      }
      out.files.emplace_back(*path->string(), page);
    }
  }
  // The null that to_json writes for no active file is not a string, so active stays unset.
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
  return json::Object{{"active", active ? json::Value(*active) : json::Value()},
                      {"files", json::Value(std::move(files_out))}};
}

// Gives paths a common spelling so they can be compared as text; both sides of a comparison must
// pass through here. With /srv/docs as the current directory, "./a//b.pdf" becomes
// "/srv/docs/a/b.pdf". An empty path stays empty.
std::string absolute(std::string_view path) {
  if (path.empty()) return std::string(path);
  std::string out;
  if (path.front() != '/') {
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    // Without a current directory the path comes back unchanged and still relative.
    if (ec) return std::string(path);
    out = here.string();
  }
  // Lexically: "." and repeated separators go; ".." and a trailing separator stay; links are
  // not followed and the file need not exist.
  std::size_t at = 0;
  while (at <= path.size()) {
    const auto slash = path.find('/', at);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    const auto part = path.substr(at, end - at);
    if (!part.empty() && part != ".") {
      // Adds no second separator when the current directory is the root, which already ends in
      // one.
      if (out.empty() || out.back() != '/') out.push_back('/');
      out.append(part);
    }
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  // A path of nothing but separators and "." parts, such as "/./", adds no part and means the
  // root.
  if (out.empty()) out = "/";
  if (path.back() == '/' && out.back() != '/') out.push_back('/');
  return utf8::lossy(out);
}

}  // namespace last_session


}  // namespace folvex_ui
