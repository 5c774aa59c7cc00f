#pragma once
// Writing field values back into the datasets packet by text edits at the byte ranges the XML
// reader reports: only the content of changed data nodes is replaced and missing nodes are
// appended inside their nearest existing ancestor; every other byte, the encoding and the
// byte-order mark stay. The packet object the file holds is never changed in place.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/error.h"
#include "folvex/xfa/model.h"
#include "folvex/xfa/packets.h"

namespace folvex_xfa::data {

constexpr std::uint32_t max_build_index = 10000; // inclusive
constexpr std::size_t max_new_nodes = 20000;     // one merge's new elements
constexpr std::size_t max_notes = 20;
constexpr std::string_view data_namespace = "http://www.xfa.org/schema/xfa-data/1.0/";
constexpr std::string_view xdp_namespace = "http://ns.adobe.com/xdp/";

// The tree of data elements one write-back creates, serialised in creation order.
struct Build {
  std::string name; // XML-safe
  std::string text;
  std::vector<Build> children;
  std::map<std::string, std::vector<std::size_t>, std::less<>> by_name; // positions in children

  // The node at the path, missing same-named children made up to each index. Nothing, and no
  // change, for a path over 64 steps, an index over 10,000 or more new nodes than the budget.
  static Build *at(Build &build, const Path &path, std::size_t &budget);
  // The children's XML, no white space between tags.
  static void write_children(const Build &build, std::string &out);
};

// One data node that should hold a value.
struct Want {
  std::string som; // names the field in notes
  Path path;
  std::string value;
  bool ensure = false; // only make sure the node exists
};
// What one merge applies: values to write, or the path of one node to delete.
using Group = std::variant<std::vector<Want>, Path>;

// One change of the packet text: [start, end) becomes `text`.
struct Edit {
  std::size_t start = 0, end = 0;
  std::string text;
};

// Applies one group to a datasets packet (`whole`: a complete XDP document). Nothing means no
// change; what could not be written is added to the notes.
std::optional<std::string> merge(std::string_view text, bool whole, const Group &group,
                                 std::vector<std::string> &notes);
std::string build_children(const std::vector<Want> &wants, std::vector<std::string> &notes);
// An edit appending `insert` as the last content of the element at [start, end).
std::optional<Edit> append_edit(std::string_view text, std::size_t start, std::size_t end,
                                std::string_view insert);
// XML character content; the flag says characters XML cannot hold were left out.
std::pair<std::string, bool> escape(std::string_view text);
// The tag name of the element starting at `start`, prefix included.
std::optional<std::string> qname(std::string_view text, std::size_t start, std::size_t end);
// Adds a field to the note of that message, which names at most five.
void skipped(std::vector<std::string> &notes, std::string_view message, std::string_view som);

struct DatasetsWrite {
  std::vector<std::string> notes;
  std::optional<folvex_cos::object::ObjRef> written; // the stream now holding the packet
  bool changed = false;
};

// The field values written into the datasets. `keep` is the stream the last write-back of this
// open document wrote, which may be overwritten.
std::expected<DatasetsWrite, XfaError>
write_datasets_with(folvex_cos::document::Document &doc, const model::Template *form,
                    const std::vector<FieldDatum> &fields,
                    std::optional<folvex_cos::object::ObjRef> keep);
std::vector<Want> wanted(const folvex_cos::document::Document &doc,
                         const std::vector<FieldDatum> &fields, const model::Template *form);
std::expected<DatasetsWrite, XfaError> rewrite(folvex_cos::document::Document &doc,
                                               const std::vector<Group> &groups,
                                               std::optional<folvex_cos::object::ObjRef> keep);
std::optional<std::string> merge_all(std::string_view text, bool whole,
                                     const std::vector<Group> &groups,
                                     std::vector<std::string> &notes);
// The packet's text and encoding; nothing, with a note, when it is no stream, cannot be
// decoded within 64 MiB or is no text.
std::optional<std::pair<std::string, packets::Encoding>>
packet_text(const folvex_cos::document::Document &doc, const folvex_cos::object::Object &packet,
            std::vector<std::string> &notes);
folvex_cos::object::ObjRef put_stream(folvex_cos::document::Document &doc,
                                      const folvex_cos::object::Object &old,
                                      std::optional<folvex_cos::object::ObjRef> keep,
                                      std::span<const std::uint8_t> bytes);

} // namespace folvex_xfa::data
