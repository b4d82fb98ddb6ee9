#include "app/command_line.h"

#include <cstdio>

namespace vm {

int RunGame(int, char**) {
    std::puts("vantry-mobbel: nothing to run yet");
    return 0;
}

}  // namespace vm
