#pragma once
// A file's bytes viewed where the system keeps them (mapped read-only), not copied into memory
// of our own: reading many large files costs neither zero-filled buffers nor a copy of each.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "folvex/platform/files.h"

namespace folvex_platform::files {

class FileView {
public:
  // The whole file, mapped; an empty file views as no bytes.
  static std::expected<FileView, IoError> open(std::string_view path);

  FileView() = default;
  FileView(FileView &&other) noexcept;
  FileView &operator=(FileView &&other) noexcept;
  FileView(const FileView &) = delete;
  FileView &operator=(const FileView &) = delete;
  ~FileView();

  // Valid while this view lives. The file must not be shortened meanwhile (as with any mapping,
  // reading past its new end would fault).
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
  FileView(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  void release();

  const std::uint8_t *data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace folvex_platform::files
