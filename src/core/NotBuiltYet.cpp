#include "core/NotBuiltYet.h"

#include <set>
#include <string>

#include "platform/log.h"

namespace vm {

void LogNotBuiltYet(std::string_view operation) {
    // Only the main thread calls game code, so the set needs no lock.
    static std::set<std::string, std::less<>> said;
    // Some callers run every frame: look up without making a string.
    if (said.find(operation) != said.end()) {
        return;
    }
    said.emplace(operation);
    std::string line(operation);
    line += ": not built yet";
    Log::Message(line);
}

}  // namespace vm
