# The game and app libraries, the same for the desktop and the browser build; the including
# file has made the engine target and VM_WARNINGS.
# The game's own components, one folder per subsystem; they see only src/platform.
set(VM_GAME_DIRS core save flow scoring level actors world ui capture services)
set(VM_GAME_SOURCES)
foreach(dir ${VM_GAME_DIRS})
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS src/${dir}/*.cpp)
  list(APPEND VM_GAME_SOURCES ${dir_sources})
endforeach()
add_library(game STATIC ${VM_GAME_SOURCES})
target_include_directories(game PUBLIC src)
target_compile_options(game PRIVATE ${VM_WARNINGS})
# Whole archives everywhere: components register themselves with static initialisers.
target_link_libraries(game PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,engine>")

# The executable: command line, the autoplay pilot, the save tool.
file(GLOB VM_APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(REMOVE_ITEM VM_APP_SOURCES ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
add_library(app STATIC ${VM_APP_SOURCES})
target_compile_options(app PRIVATE ${VM_WARNINGS})
target_link_libraries(app PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,game>")
# The version is the project's; --version, the log's first line and the manual page show it.
target_compile_definitions(app PRIVATE VM_VERSION="${PROJECT_VERSION}")
