#pragma once
// How scripts show values and compare them.
#include <string>

#include "engine/script/script_syntax.h"

namespace vm::script {

// The shortest text that reads back as the same float (or double, or whole number).
std::string FormatNumber(const Json& v);
// Strings bare, lists as [a, b, ...], records as {key: value, ...}.
std::string Format(const Json& v);
// Whether `actual OP expected` holds; false with `error` when the two cannot be compared so.
bool Compare(const Json& actual, Op op, const Json& expected, bool& holds, std::string& error);

}  // namespace vm::script
