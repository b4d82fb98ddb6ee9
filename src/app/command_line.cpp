#include "app/command_line.h"

#include <cstdio>
#include <string_view>

#include "app/save_command.h"

namespace vm {

int RunGame(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "save") {
        return RunSaveCommand(argc - 1, argv + 1);
    }
    std::puts("vantry-mobbel: nothing to run yet");
    return 0;
}

}  // namespace vm
