#pragma once
// The GL backend's state: context, programs, GPU copies and the scratch a camera's passes reuse.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/gfx/batch.h"
#include "engine/gfx/font.h"
#include "engine/render/gl.h"
#include "engine/render/inspector.h"
#include "engine/render/shadow_fit.h"
#include "platform/rendering.h"

namespace vm {

namespace render {

// What the renderer keeps of a mesh: its bounds, so that culling need not walk the vertices,
// and for each sub-mesh the span of vertices its indices use (empty when an index points past
// the vertices).
struct MeshInfo {
    uint64_t version = 0;
    MeshBounds bounds;
    struct Range {
        uint32_t first = 0, count = 0;  // indices
        uint32_t vertexFirst = 0, vertexCount = 0;
    };
    std::vector<Range> ranges;
};

struct GpuTexture {
    GLuint tex = 0;
    uint64_t version = 0;
};

struct GpuTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
};

// One sub-mesh of one renderer, as the camera's passes draw it.
struct DrawItem {
    const Mesh* mesh;
    const MeshInfo::Range* range;
    Matrix4 model;
    const Material* material;
    float distance;
    bool mirrored;
    bool receiveShadows;
    float radius;
    Vector3 centre;
    int variant;  // of the lit shader
};

// A vertex of the frame's merged world geometry: placed in the world, with its material's
// colour, so that meshes of any shape that share a shader and a texture draw in one call.
// Packed for size: the normal as three signed 10-bit values, texture coordinates and colour as
// half floats (colours above 1 stay as they are).
struct WorldVertex {
    Vector3 position;
    uint32_t normal;  // GL_INT_2_10_10_10_REV
    uint32_t uv;      // two halves
    uint64_t color;   // four halves
};

// A run of the frame's index buffer drawn with one call: the lit variant and texture it takes,
// or (casters) depth only.
struct WorldDraw {
    int variant;
    const Texture2D* texture;
    uint32_t firstIndex;
    uint32_t count;
};

inline Vector3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

void DeleteTarget(GpuTarget& t);
// Reads tightly packed RGB rows from the bound read framebuffer.
void ReadRgb(int x, int y, int w, int h, uint8_t* rgb);

}  // namespace render

struct RenderSystem::Backend {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool fullscreen = false;
    bool vsync = false;
    bool inspectorReady = false;
    render::Inspector inspector;
    // This frame's cameras, kept so that listing them allocates nothing.
    std::vector<Camera*> cameras;

    GLuint depth = 0, sky = 0, batch = 0;
    GLuint emptyVao = 0;
    GLuint batchVao = 0, batchVbo = 0;
    size_t batchCapacity = 0;
    GLuint atlasTex = 0;
    uint64_t atlasVersion = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    render::GpuTarget screen;

    std::unordered_map<const Mesh*, render::MeshInfo> meshes;
    std::unordered_map<const Texture2D*, render::GpuTexture> textures;
    std::unordered_map<const RenderTexture*, render::GpuTarget> targets;

    std::vector<render::DrawItem> opaque, transparent, casters;
    render::ReceiverSlab receivers;
    // The camera's geometry merged into runs by shader and texture: world vertices for the lit
    // passes, positions for the shadow map, and one index list for both, uploaded once a camera
    // into buffers that keep their size and only grow.
    std::vector<render::WorldDraw> opaqueDraws, transparentDraws;
    render::WorldDraw casterDraw{};
    std::vector<render::WorldVertex> worldVertices;
    std::vector<Vector3> casterVertices;
    std::vector<uint32_t> worldIndices;
    GLuint worldVao = 0, worldVbo = 0, casterVao = 0, casterVbo = 0, indexBuffer = 0;
    size_t worldCapacity = 0, casterCapacity = 0, indexCapacity = 0;
    gfx::Batch uiBatch, worldBatch;
    std::vector<gfx::PlacedGlyph> glyphs;
    RenderSystem::Stats stats;
    bool rendered = false;

    // One variant of the lit shader and its uniform locations; `pass` is the mesh pass whose
    // shared uniforms it holds.
    struct LitProgram {
        GLuint program = 0;
        GLint viewProj, lightViewProj, lightDir, lightColor, ambientSky, ambientGround,
            shadowStrength, shadowTexel, shadowMap, texture;
        uint64_t pass = 0;
    };
    // Unlit (plain or textured), then lit by texture and shadow filter (none, 2×2, 3×3).
    static constexpr int kLitVariants = 8;
    std::array<LitProgram, kLitVariants> litPrograms{};
    const LitProgram* boundLit = nullptr;
    uint64_t meshPass = 0;
    // What every variant in the mesh pass shares.
    struct {
        Matrix4 viewProj{1}, lightViewProj{1};
        Vector3 toLight{0, 1, 0}, lightColor{1}, ambientSky{0}, ambientGround{0};
        float shadowStrength = 0, shadowTexel = 0;
    } passUniforms;
    GLint skyInvViewProj = -1, skyTop = -1, skyHorizon = -1;
    GLint depthViewProj = -1;
    GLint batchMatrix = -1, batchImage = -1, batchAtlas = -1;

    bool Init(std::string& error);
    void Shutdown();
    const render::MeshInfo& InfoOf(const Mesh& m);
    GLuint TextureOf(const Texture2D& t);
    render::GpuTarget& TargetOf(const RenderTexture& t);
    void EnsureTarget(render::GpuTarget& t, int w, int h);
    void UploadAtlas();

    // One camera's picture, pass by pass: what it sees, the shadow map, the clear, the meshes,
    // trails and 3D text, and the canvases it draws.
    void RenderCamera(const Camera& cam, bool clearAll);
    void CollectDrawItems(const Camera& cam, const Matrix4& viewProj, bool shadows, int pcf);
    void EnsureShadowMap(int size);
    void ShadowPass(const render::ShadowFit& fit);
    void ClearTarget(const Camera& cam, const render::GpuTarget& target, bool clearAll);
    void MeshPass(const Camera& cam, const Matrix4& viewProj, const Matrix4& lightViewProj,
                  const render::SceneLight& sceneLight);
    static int LitVariant(const Material& m, bool receiveShadows, int pcf);
    LitProgram& LitProgramOf(int variant);
    void UseLit(int variant);
    void BuildDraws(const Matrix4& lightViewProj, const render::ShadowFit* fit,
                    const Vector3& toLight);
    void AppendLit(const render::DrawItem& d);
    void AppendCaster(const render::DrawItem& d);
    void UploadWorld();
    void DrawLit(const render::WorldDraw& w);
    void DrawSky(const Camera& cam, const Matrix4& viewProj);
    void DrawBatch(gfx::Batch& batch, const Matrix4& matrix, bool depthTest);
};

}  // namespace vm
