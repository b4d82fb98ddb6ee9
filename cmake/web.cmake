# The browser build: the same engine and game sources compiled to WebAssembly with Debian's
# emscripten, against the libraries scripts/install-web-deps builds into build/web-deps/.
# Configured by `make web` (emcmake cmake); the desktop's tests, benchmarks and inspector stay out.

set(VM_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where scripts/install-web-deps installed the libraries built for the browser")
if(NOT EXISTS "${VM_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "no browser libraries in ${VM_WEB_DEPS}: run scripts/install-web-deps")
endif()

# Exceptions are caught (the scenario runner, the content loader's JSON): emscripten needs them
# on at both ends. clang 14 takes <experimental/coroutine> for C++20 coroutines, and says so.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# Components register themselves with static initialisers: their archives go in whole, as on
# the desktop (CMake knows no whole-archive form for emscripten's linker by itself).
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE
  "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

add_library(web_deps INTERFACE)
target_include_directories(web_deps SYSTEM INTERFACE
  "${VM_WEB_DEPS}/include" "${VM_WEB_DEPS}/include/SDL2" "${VM_WEB_DEPS}/include/bullet"
  "${VM_WEB_DEPS}/include/freetype2")
target_link_libraries(web_deps INTERFACE
  "${VM_WEB_DEPS}/lib/libBulletDynamics.a" "${VM_WEB_DEPS}/lib/libBulletCollision.a"
  "${VM_WEB_DEPS}/lib/libLinearMath.a" "${VM_WEB_DEPS}/lib/libSDL2.a"
  "${VM_WEB_DEPS}/lib/libfreetype.a")

# stb ships as headers only here (the desktop links Debian's compiled libstb).
add_library(web_stb STATIC cmake/web_stb.c)
target_include_directories(web_stb SYSTEM PRIVATE "${VM_WEB_DEPS}/include")

file(GLOB_RECURSE VM_ENGINE_SOURCES CONFIGURE_DEPENDS src/engine/*.cpp)
add_library(engine STATIC ${VM_ENGINE_SOURCES})
target_include_directories(engine PUBLIC src)
target_compile_options(engine PRIVATE ${VM_WARNINGS})
target_compile_definitions(engine PUBLIC GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL
  PRIVATE VM_INSPECTOR=0)
target_link_libraries(engine PUBLIC web_deps PRIVATE web_stb)

include(cmake/game_libraries.cmake)

# The package the page preloads: the content, the font, and the scenario scripts under /scripts
# so that the page's ?script=NAME finds them.
file(GLOB_RECURSE VM_WEB_PACKAGED CONFIGURE_DEPENDS content/* tests/scripts/* scripts/*.vms)
set(VM_FONT_DIR /usr/share/fonts/truetype/dejavu)
# (SHELL: keeps CMake from folding the repeated option into one.)
set(VM_WEB_PACKAGE
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/tests/scripts@/scripts"
  "SHELL:--preload-file ${VM_FONT_DIR}/DejaVuSans.ttf@${VM_FONT_DIR}/DejaVuSans.ttf"
  "SHELL:--preload-file ${VM_FONT_DIR}/DejaVuSans-Bold.ttf@${VM_FONT_DIR}/DejaVuSans-Bold.ttf")
file(GLOB VM_SCRIPTS_VMS CONFIGURE_DEPENDS scripts/*.vms)
foreach(script ${VM_SCRIPTS_VMS})
  get_filename_component(name ${script} NAME)
  list(APPEND VM_WEB_PACKAGE "SHELL:--preload-file ${script}@/scripts/${name}")
endforeach()

set(VM_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page and the module go")
add_executable(vantry-mobbel src/app/main.cpp)
set_target_properties(vantry-mobbel PROPERTIES SUFFIX ".js" LINK_DEPENDS "${VM_WEB_PACKAGED}"
  RUNTIME_OUTPUT_DIRECTORY "${VM_WEB_OUT}")
target_compile_options(vantry-mobbel PRIVATE ${VM_WARNINGS})
target_link_libraries(vantry-mobbel PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,app>")
target_link_options(vantry-mobbel PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
-sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -lopenal -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency']"
  ${VM_WEB_PACKAGE})

# Every file of the page (web/, written by hand) goes beside the module, and the home screen's
# icons (made by scripts/make-content) in icons/ beside them, as the manifest names them.
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VM_WEB_OUT}/icons"
  COMMAND sh -c "[ ! -d '${CMAKE_SOURCE_DIR}/web' ] || cp -a '${CMAKE_SOURCE_DIR}/web/.' '${VM_WEB_OUT}/'"
  COMMAND ${CMAKE_COMMAND} -E copy
    "${CMAKE_SOURCE_DIR}/content/icons/vantry-mobbel-192.png"
    "${CMAKE_SOURCE_DIR}/content/icons/vantry-mobbel-512.png" "${VM_WEB_OUT}/icons/"
  VERBATIM)

# The page's tests in headless Chromium (tests/web/run.mjs), one CTest test each, so that they
# run beside the others when the desktop build's CTest joins this build's tests (make test).
enable_testing()
set(VM_WEB_TESTS_FILE "${CMAKE_SOURCE_DIR}/tests/web/run.mjs")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VM_WEB_TESTS_FILE}")
file(STRINGS "${VM_WEB_TESTS_FILE}" VM_WEB_TEST_LINES REGEX "^  async \"[^\"]+\"\\(")
foreach(line ${VM_WEB_TEST_LINES})
  string(REGEX REPLACE "^  async \"([^\"]+)\".*" "\\1" test "${line}")
  add_test(NAME "web: ${test}"
    COMMAND ${VM_TEST_ROOM} node "${VM_WEB_TESTS_FILE}" --dir "${VM_WEB_OUT}"
            --out "${CMAKE_SOURCE_DIR}/build/web-test" --test "${test}")
  # The longest tests start first.
  set_tests_properties("web: ${test}" PROPERTIES LABELS web TIMEOUT 600 COST 60)
endforeach()
