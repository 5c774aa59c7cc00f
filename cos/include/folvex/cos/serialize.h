#pragma once
// The one writer of PDF object syntax. Output is byte-exact and deterministic (the same object
// always gives the same bytes) and compact: single spaces only where the syntax needs them.
// Every routine appends to the caller's buffer and never fails.
#include <cstdint>
#include <string_view>

#include "folvex/cos/bytes.h"
#include "folvex/cos/object.h"

namespace folvex_cos::writer {

// Appends the object. Reals are written with the shortest digits that read back to the same
// double, without an exponent; non-finite reals are written as 0.
void serialize(const object::Object& object, bytes::Buffer& out);

// Appends "/" and the name's bytes, escaping delimiters, '#' and bytes outside 0x21..0x7E.
void write_name(std::string_view name, bytes::Buffer& out);

// Appends "<<", each key as a name, a space and its value, then ">>".
void write_dict(const object::Dict& dict, bytes::Buffer& out);

// Appends "{num} {gen} obj\n", the object, and "\nendobj\n".
void write_indirect(std::uint32_t num, std::uint16_t gen, const object::Object& object,
                    bytes::Buffer& out);

}  // namespace folvex_cos::writer
