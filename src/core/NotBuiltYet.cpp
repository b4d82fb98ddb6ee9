#include "core/NotBuiltYet.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/log.h"

namespace vm {

void LogNotBuiltYet(std::string_view operation) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> said;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (said.find(operation) != said.end()) {
            return;
        }
        said.emplace(operation);
    }
    std::string line(operation);
    line += ": not built yet";
    Log::Message(line);
}

}  // namespace vm
