#pragma once
// How the plain-data assets tell a live GL backend that their GPU copies can go.

namespace vm {
class Mesh;
class Texture2D;
class RenderTexture;
}  // namespace vm

namespace vm::render {

struct GpuHooks {
    void (*releaseMesh)(const Mesh*) = nullptr;
    void (*releaseTexture)(const Texture2D*) = nullptr;
    void (*releaseTarget)(const RenderTexture*) = nullptr;
    // Texture2D::ReadPixels from a live target: false when no context can serve it.
    bool (*readPixels)(RenderTexture* source, int x, int y, int w, int h, Texture2D& dest,
                       int destX, int destY) = nullptr;
};

GpuHooks& Hooks();

}  // namespace vm::render
