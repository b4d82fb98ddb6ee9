#pragma once
// The save fixtures written by an independent serializer, shared by the save tests.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vm::test {

inline const std::vector<std::string>& SaveFixtureNames() {
    static const std::vector<std::string> names = {
        "new", "typical", "legacy", "shared-strings", "spare-capacity", "big-ticks", "unicode"};
    return names;
}

inline std::string SaveFixturePath(const std::string& name, const std::string& ext) {
    return std::string(VM_SOURCE_DIR) + "/tests/fixtures/save/" + name + "." + ext;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vm::test
