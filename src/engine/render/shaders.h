#pragma once
// The renderer's GLSL, written for GL 3.3 core, and how it becomes a program (ES 3.00 in browsers).

#include <string>

#include "engine/render/gl.h"

namespace vm::render {

// The lit shader, in variants chosen by the LIT, TEXTURED and SHADOWS switches.
extern const char* const kLitVS;
extern const char* const kLitFS;
// Depth only, for the shadow map.
extern const char* const kDepthVS;
extern const char* const kDepthFS;
// The sky gradient behind everything.
extern const char* const kSkyVS;
extern const char* const kSkyFS;
// Quads of the UI, 3D text and trails.
extern const char* const kBatchVS;
extern const char* const kBatchFS;

// `prefix` comes before both sources: the version line and the variant's switches. A shader that
// does not compile or link is logged and the program is still returned.
GLuint Program(const char* vs, const char* fs, const std::string& prefix = {});

}  // namespace vm::render
