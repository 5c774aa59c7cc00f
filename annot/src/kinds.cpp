// The name tables of line endings, sticky-note icons and standard stamps.
#include <algorithm>
#include <array>

#include "folvex/annot/types.h"
#include "folvex/fonts/text.h"

namespace folvex_annot {
namespace {

// Maps line endings, note icons and stamps to and from their names through constant tables, and
// derives a stamp's size from its label. A row's position is the numeric value of the kind, cast
// both ways, so the row order must match the Value enumerations: moving a row would silently give
// existing values another name.
constexpr std::array<std::string_view, 10> ending_names = {
    "None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow",
    "Butt", "ROpenArrow", "RClosedArrow", "Slash"};

constexpr std::array<std::string_view, 7> icon_names = {
    "Comment", "Note", "Help", "Insert", "Key", "NewParagraph", "Paragraph"};

struct StampRow {
  std::string_view name;
  std::string_view label;
};

// Some labels occur twice, such as APPROVED, so a stamp is identified by its name and never by its
// label.
constexpr std::array<StampRow, StampKind::count> stamps = {{
    {"Approved", "APPROVED"},
    {"QvCompleted", "COMPLETED"},
    {"Confidential", "CONFIDENTIAL"},
    {"Draft", "DRAFT"},
    {"Final", "FINAL"},
    {"ForComment", "FOR COMMENT"},
    {"ForPublicRelease", "FOR PUBLIC RELEASE"},
    {"QvInformationOnly", "INFORMATION ONLY"},
    {"NotApproved", "NOT APPROVED"},
    {"NotForPublicRelease", "NOT FOR PUBLIC RELEASE"},
    {"QvPreliminaryResults", "PRELIMINARY RESULTS"},
    {"QvVoid", "VOID"},
    {"QvAccepted", "ACCEPTED"},
    {"QvInitialHere", "INITIAL HERE"},
    {"QvRejected", "REJECTED"},
    {"QvSignHere", "SIGN HERE"},
    {"QvWitness", "WITNESS"},
    {"QvDynApproved", "APPROVED"},
    {"QvDynConfidential", "CONFIDENTIAL"},
    {"QvDynReceived", "RECEIVED"},
    {"QvDynReviewed", "REVIEWED"},
    {"QvDynRevised", "REVISED"},
}};

// The match is exact, including case; an unknown name gives none rather than a default.
template <typename Names> std::optional<std::size_t> position(const Names &names, std::string_view name) {
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end())
    return std::nullopt;
  return static_cast<std::size_t>(it - names.begin());
}

} // namespace

std::optional<LineEnding> LineEnding::parse(std::string_view name) {
  if (const auto at = position(ending_names, name))
    return LineEnding(static_cast<Value>(*at));
  return std::nullopt;
}

// The checked at() throws for a value outside the table instead of reading past it.
std::string_view LineEnding::name() const { return ending_names.at(value_); }

std::optional<NoteIcon> NoteIcon::from_name(std::string_view name) {
  if (const auto at = position(icon_names, name))
    return NoteIcon(static_cast<Value>(*at));
  return std::nullopt;
}

std::string_view NoteIcon::name() const { return icon_names.at(value_); }

std::optional<StampKind> StampKind::from_name(std::string_view name) {
  for (std::size_t i = 0; i < stamps.size(); ++i)
    if (stamps[i].name == name)
      return StampKind(static_cast<Value>(i));
  return std::nullopt;
}

std::string_view StampKind::name() const { return stamps.at(value_).name; }

std::string_view StampKind::label() const { return stamps.at(value_).label; }

std::pair<double, double> StampKind::size() const {
  // A label measuring 100 at size 16 gives 100 * 1.12 + 24 = 136, or 150 for a tag. One measuring
  // 40 gives 68.8, which the minimum raises to 80.
  double w = folvex_fonts::helvetica_width(label(), 16) * 1.12 + 24;
  if (is_tag())
    w += 14;
  // Dynamic stamps are taller, 42 against 30, whatever their label.
  return {std::max(w, 80.0), is_dynamic() ? 42.0 : 30.0};
}

std::string_view review_state_name(ReviewState state) {
  static constexpr std::array<std::string_view, 5> names = {"None", "Accepted", "Rejected",
                                                             "Cancelled", "Completed"};
  // A negative value would turn into a huge index here, so the single upper test covers both ends
  // and falls back to "None".
  const auto at = static_cast<std::size_t>(state);
  return at < names.size() ? names[at] : names[0];
}

} // namespace folvex_annot
