#pragma once
// An operation whose owner exists but whose behaviour is still to be written says so in the log
// instead of being compiled away: callers are written against the real interface, and a run's
// log shows which missing pieces it reached. Some of these are called every frame, so each
// operation says it once.

#include <string_view>

namespace vm {

// Logs "<operation>: not built yet" the first time it is called with that operation.
void LogNotBuiltYet(std::string_view operation);

}  // namespace vm
