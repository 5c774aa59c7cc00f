#pragma once
// The script objects of a document run: the environment's globals, field objects, the colour
// object and util's formatting functions. Each pushes what it builds onto the stack.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/js/host.h"

namespace folvex_js {

// Installs the twelve globals of a document run in their order, the event object last.
void install_environment(Ctx &ctx, const Event &event);

// A new field object for the field of that full name.
void field_object(Ctx &ctx, std::string_view name);

// The color object with its twelve named colour arrays.
void color_object(Ctx &ctx);
// A stored colour as a colour array: absent gives ["T"], other texts than the first as numbers.
void colour(Ctx &ctx, const std::optional<std::vector<std::string>> &stored);

// util's natives.
int printf(Ctx &ctx);
int printd(Ctx &ctx);
int printx(Ctx &ctx);

} // namespace folvex_js
