#pragma once
// The closed kinds the annotation library shares with the rest of the system: the stamp of one
// edit, line endings, sticky-note icons and the standard stamps. Light: plain values only.
// Each kind is a small class over its enumeration so that it carries its own name table; it
// converts to the enumeration, so it compares and switches like one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace folvex_annot {

// What every new or changed comment is stamped with: its unique name (NM) and the modification
// and creation dates in PDF date form.
struct Meta {
  std::string name;
  std::optional<std::string> date;
  bool operator==(const Meta &) const = default;
};

// How a line, polyline or callout ends.
class LineEnding {
public:
  enum Value : std::uint8_t {
    None = 0,
    Square = 1,
    Circle = 2,
    Diamond = 3,
    OpenArrow = 4,
    ClosedArrow = 5,
    Butt = 6,
    ROpenArrow = 7,
    RClosedArrow = 8,
    Slash = 9,
  };
  constexpr LineEnding(Value value = None) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // The ending with exactly that PDF name, or none.
  static std::optional<LineEnding> parse(std::string_view name);
  // Its PDF name.
  std::string_view name() const;

private:
  Value value_;
};

// A sticky note's icon.
class NoteIcon {
public:
  enum Value : std::uint8_t {
    Comment = 0,
    Note = 1,
    Help = 2,
    Insert = 3,
    Key = 4,
    NewParagraph = 5,
    Paragraph = 6,
  };
  constexpr NoteIcon(Value value = Note) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static std::optional<NoteIcon> from_name(std::string_view name);
  std::string_view name() const;

private:
  Value value_;
};

// The 22 standard stamps, in their fixed order.
class StampKind {
public:
  enum Value : std::uint8_t {
    Approved = 0,
    QvCompleted,
    Confidential,
    Draft,
    Final,
    ForComment,
    ForPublicRelease,
    QvInformationOnly,
    NotApproved,
    NotForPublicRelease,
    QvPreliminaryResults,
    QvVoid,
    QvAccepted,
    QvInitialHere,
    QvRejected,
    QvSignHere,
    QvWitness,
    QvDynApproved,
    QvDynConfidential,
    QvDynReceived,
    QvDynReviewed,
    QvDynRevised,
  };
  static constexpr std::size_t count = 22;

  constexpr StampKind(Value value = Approved) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // The kind with exactly that /Name (case-sensitive), or none.
  static std::optional<StampKind> from_name(std::string_view name);
  // The stamp's /Name.
  std::string_view name() const;
  // The upper-case text drawn in the stamp.
  std::string_view label() const;
  // (width, height) in points of a newly placed stamp.
  std::pair<double, double> size() const;
  // The sign-here family (kinds 12 to 16), drawn as a tag.
  bool is_tag() const { return value_ >= QvAccepted && value_ <= QvWitness; }
  // The dynamic stamps (kinds 17 to 21), which carry a by-line.
  bool is_dynamic() const { return value_ >= QvDynApproved; }

private:
  Value value_;
};

// The review state a status reply carries.
enum class ReviewState : std::uint8_t {
  None = 0,
  Accepted = 1,
  Rejected = 2,
  Cancelled = 3,
  Completed = 4,
};
// "None", "Accepted", "Rejected", "Cancelled" or "Completed".
std::string_view review_state_name(ReviewState state);

} // namespace folvex_annot
