#pragma once
// The window's key-value store of text values, kept as one JSON object in `store.json` in the
// settings folder. It may hold signatures and key paths: the folder is private (0700), the file
// 0600, written whole through a temporary sibling and one rename. The first running instance
// holds a lock; a later one reads the store but never writes it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace folvex_platform::window {

// Receives a warning line (the store's problems are warnings: the run goes on).
using WarningSink = std::function<void(std::string_view message)>;

constexpr std::uint64_t max_store_bytes = 256ull << 20; // a larger file is not ours or is broken
constexpr std::string_view store_file_name = "store.json";

struct StoreError {
  enum class Kind : std::uint8_t { Folder, Write, ReadOnly };
  Kind kind;
  std::string detail;
  std::string message() const;
};

class Store {
public:
  // Opens the store in `folder` (created 0700 when missing). Never fails: an unreadable file is
  // renamed aside as store.json.unreadable-<UTC time>, a warning goes to `warn`, and the store
  // starts empty.
  static Store open(const std::filesystem::path &folder, WarningSink warn = {});

  Store(Store &&other) noexcept;
  Store &operator=(Store &&other) noexcept;
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;
  ~Store();

  std::optional<std::string> get(std::string_view key) const;
  void set(std::string key, std::string value);
  void remove(std::string_view key);
  const std::map<std::string, std::string, std::less<>> &values() const { return values_; }

  // True when another instance holds the store: it is never written, and why is in the reason.
  bool read_only() const { return read_only_; }
  const std::string &read_only_reason() const { return read_only_reason_; }
  const std::filesystem::path &file() const { return file_; }

  // Writes the store when its content changed since it was read or last written. Answers
  // whether it wrote. A read-only store answers false and writes nothing.
  std::expected<bool, StoreError> save();

  // Test seam: the next save fails after writing its temporary file.
  void fail_next_save_for_tests() { fail_next_save_ = true; }

private:
  Store() = default;
  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::map<std::string, std::string, std::less<>> values_;
  std::string saved_text_; // the content as last read or written
  bool read_only_ = false;
  std::string read_only_reason_;
  int lock_fd_ = -1;
  bool fail_next_save_ = false;
  WarningSink warn_;
};

} // namespace folvex_platform::window
