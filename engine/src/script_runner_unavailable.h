#pragma once
// The field-script hook of a build without a JavaScript engine: every script is left unrun, as a
// run that fails is, and each field and event says so once in the edit's script errors.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "folvex/forms/scripting.h"

namespace folvex_engine::js {

class UnavailableRunner final : public folvex_forms::scripting::Scripts {
public:
  folvex_forms::scripting::ScriptResult run(folvex_forms::scripting::FieldEvent event,
                                            std::string_view script,
                                            const folvex_forms::Field &field,
                                            std::string_view value,
                                            const std::vector<folvex_forms::Field> &fields) override;
  std::vector<std::string> errors; // one line per field and event

private:
  std::set<std::pair<std::string, folvex_forms::scripting::FieldEvent>> said_;
};

} // namespace folvex_engine::js
