// Writes each named file whole, with the plain cross-reference table and with object streams, into
// an output folder, so that what two builds write can be compared byte for byte
// (bench/write-identity.sh). A file that does not open, or whose write fails, gets a one-line
// ".failed" file with the error instead, so a change in which files fail shows up too. An output
// that differs between two writes of the same document (AES encryption draws a fresh vector for
// every string and stream) is kept as its length and the plain file written from it reopened with
// the same password, encryption removed (".decrypted.pdf").
// Usage: folvex_bench_write_dump OUTPUT_FOLDER file.pdf...
// Encrypted files are opened with the passwords of the corpus README, tried in turn.
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;

constexpr std::array<const char *, 6> passwords = {"view", "user3", "asdfqwer", "wwwww",
                                                   "owner4", "master"};

struct Opened {
  Document doc;
  std::optional<std::string> password;
};

std::optional<Opened> open(const std::shared_ptr<const Buffer> &bytes, std::string &error) {
  std::optional<std::string> password;
  auto doc =
      Document::open_with_stream_limit(bytes, password, folvex_cos::document::max_stream_limit);
  for (std::size_t i = 0; !doc && i < passwords.size(); ++i) {
    password = passwords[i];
    doc = Document::open_with_stream_limit(bytes, password, folvex_cos::document::max_stream_limit);
  }
  if (!doc) {
    error = doc.error().message();
    return std::nullopt;
  }
  return Opened{std::move(*doc), password};
}

// What an output that is not the same twice holds: its length, then its decrypted rewrite.
std::string decrypted_form(const Buffer &written, const std::optional<std::string> &password,
                           bool object_streams) {
  std::string text = "length " + std::to_string(written.size()) + "\n";
  auto doc = Document::open_with_stream_limit(std::make_shared<const Buffer>(written), password,
                                              folvex_cos::document::max_stream_limit);
  if (!doc)
    return text + "reopen: " + doc.error().message() + "\n";
  doc->remove_encryption();
  folvex_cos::writer::WriteOptions options;
  options.object_streams = object_streams;
  const auto plain = folvex_cos::writer::write_full(*doc, options);
  if (!plain)
    return text + "rewrite: " + plain.error().message() + "\n";
  return text + std::string(plain->begin(), plain->end());
}

void save(const std::string &path, const void *data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
}

// Output names keep the input's path, slashes turned into underscores and a leading "./" dropped.
std::string flat(std::string path) {
  if (path.starts_with("./"))
    path.erase(0, 2);
  for (char &c : path) {
    if (c == '/')
      c = '_';
  }
  return path;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER file.pdf...\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    auto bytes = std::make_shared<const Buffer>(std::istreambuf_iterator<char>(in),
                                                std::istreambuf_iterator<char>());
    const std::string base = folder + "/" + flat(argv[i]);
    std::string error;
    const auto doc = open(bytes, error);
    for (const bool object_streams : {false, true}) {
      const std::string name = base + (object_streams ? ".objstm" : ".table");
      if (!doc) {
        const std::string text = "open: " + error + "\n";
        save(name + ".failed", text.data(), text.size());
        continue;
      }
      folvex_cos::writer::WriteOptions options;
      options.object_streams = object_streams;
      const auto out = folvex_cos::writer::write_full(doc->doc, options);
      if (!out) {
        const std::string text = "write: " + out.error().message() + "\n";
        save(name + ".failed", text.data(), text.size());
        continue;
      }
      // Only encrypted outputs can differ; the large plain inputs are written once.
      const bool encrypted = doc->doc.security != nullptr;
      if (encrypted) {
        const auto again = folvex_cos::writer::write_full(doc->doc, options);
        if (!again || *again != *out) {
          const std::string text = decrypted_form(*out, doc->password, object_streams);
          save(name + ".decrypted.pdf", text.data(), text.size());
          continue;
        }
      }
      save(name + ".pdf", out->data(), out->size());
    }
  }
  return 0;
}
