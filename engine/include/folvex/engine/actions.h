#pragma once
// Action steps: the kinds of step an action runs over a file, the built-in actions, and one
// step carried out on an open document with a line about it in the run's log.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/document.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine {
struct Session;
} // namespace folvex_engine

namespace folvex_engine::actions {

struct Step {
  enum class Kind : std::uint8_t {
    RecognizeText,
    ReduceFileSize,
    RemoveHiddenInformation,
    Sanitize,
    FlattenComments,
    FlattenFields,
    AddWatermark,
    AddFooter,
    AddHeader,
    SetTitle,
    DetectFormFields,
    RunJavaScript,
  };
  Kind kind = Kind::RecognizeText;
  std::string parameter; // the watermark, footer or header text, the title or the script

  // One step of each kind, empty parameters, in the order they are offered (header before
  // footer).
  static std::vector<Step> all();
  // The step with exactly this identifier, keeping the parameter for the kinds that take one;
  // none for an unknown identifier.
  static std::optional<Step> from_id(std::string_view id, std::string_view parameter);
  // "recognize_text", "reduce_file_size", …
  std::string_view id() const;
  // Whether the kind takes a parameter.
  bool takes_parameter() const;
  bool operator==(const Step &) const = default;
};

struct Action {
  std::string name;
  std::string description;
  std::vector<Step> steps;
  bool built_in = false;
  Action clone() const { return *this; }
  bool operator==(const Action &) const = default;
};

// The five built-in actions.
std::vector<Action> builtin();

// Carries out the step on the document and appends one line to the log; gives the id of the
// document the step reopened, when it did. Steps that apply an edit report its failure only
// in the log. Recognising text names in brackets after its word count the pages whose words
// could not be placed (`ocr::unplaced_note`). `following` are the steps of the action after
// this one: removing hidden information leaves the comments that a later flatten_comments step
// draws into the pages to that step.
std::expected<std::optional<DocId>, EditError> apply_step(Session &session, DocId id,
                                                          const Step &step,
                                                          std::vector<std::string> &log,
                                                          std::span<const Step> following = {});

// Test seam: sees the new bytes of reduce_file_size just before they are opened.
using ReopenHook = void (*)(folvex_cos::bytes::SharedBuffer &bytes);
void set_reopen_hook_for_testing(ReopenHook hook);

} // namespace folvex_engine::actions
