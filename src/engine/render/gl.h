#pragma once
// The GL API the renderer draws with: GL 3.3 core through epoxy, or WebGL 2 in the browser.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
