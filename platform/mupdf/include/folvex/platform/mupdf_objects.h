#pragma once
// The platform's PDF object model: a document read by the interpreter's own object layer from
// file bytes, with its object table, reference following, page walk, page-font lookup and
// encryption facts. Objects come out as a neutral tree of plain values.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/platform/mupdf.h"

namespace folvex_platform::mupdf {

// Values nested deeper than this are refused when converted; deeper input is hostile or broken.
constexpr std::size_t max_model_depth = 100;

// One value of the model, as plain data.
struct ModelValue {
  enum class Kind {
    Null,
    Boolean,
    Integer,
    Real,
    Name,
    String,
    Array,
    Dictionary,
    Stream,
    Reference
  };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  float real = 0;
  std::uint32_t number = 0;        // Reference
  std::uint16_t generation = 0;    // Reference
  std::string bytes;               // Name, String
  std::vector<std::string> keys;   // Dictionary, Stream: keys in order, parallel to items
  std::vector<ModelValue> items;   // Array elements; Dictionary and Stream values
  std::vector<std::uint8_t> data;  // Stream: the raw, still-encoded bytes
};

// Why the model could not serve a request.
struct ModelError {
  enum class Kind {
    NotFound,  // the id is not in the object table (or its object cannot be loaded)
    TooDeep,   // the value nests deeper than max_model_depth
    Failed,    // the model's own failure; text says why
  };
  Kind kind = Kind::Failed;
  std::string text;
};

// A font resource found for a page.
struct ModelFont {
  std::string name;
  ModelValue dict;  // a Dictionary
};

// The encryption facts of a model document.
struct ModelEncryption {
  bool dictionary_found = false;  // the trailer's /Encrypt names a dictionary
  bool decrypted = false;         // the model decrypted the document while reading it
};

// A document read by the model. One thread at a time works inside it (its calls take a lock).
class ModelDocument {
 public:
  // Reads the bytes (kept alive, not copied). With a password the model authenticates with it;
  // without one only the empty password is tried. `stream_cap` bounds every buffer the model
  // fills while decompressing or copying stream data.
  static std::expected<std::unique_ptr<ModelDocument>, ModelError> open(
      Bytes bytes, const std::optional<std::string>& password, std::uint64_t stream_cap);
  ~ModelDocument();
  ModelDocument(const ModelDocument&) = delete;
  ModelDocument& operator=(const ModelDocument&) = delete;

  // The trailer dictionary (references in it are not followed).
  std::expected<ModelValue, ModelError> trailer();
  // The object stored under number and generation, a stored reference followed with the
  // model's own reference following. NotFound when the table has no such id.
  std::expected<ModelValue, ModelError> object(std::uint32_t number, std::uint16_t generation);
  ModelEncryption encryption();
  // The model's page walk: page ids in page order. Empty when the tree cannot be read.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> pages();
  // The model's page-font lookup for the page object: the fonts of its (inherited) resources.
  std::expected<std::vector<ModelFont>, ModelError> page_fonts(std::uint32_t number,
                                                               std::uint16_t generation);

  struct Impl;

 private:
  explicit ModelDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace folvex_platform::mupdf
