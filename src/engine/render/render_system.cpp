// The window, the GL 3.3 core context and the forward renderer: a shadow map from the one
// directional light, the sky gradient, opaque objects, transparent ones back to front, trails
// and 3D text, then the canvases.

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "engine/gfx/batch.h"
#include "engine/gfx/font.h"
#include "engine/gfx/overlay.h"
#include "engine/render/gpu_hooks.h"
#include "engine/render/inspector.h"
#include "engine/render/world_batch.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

namespace {

RenderSystem* gInstance = nullptr;

// The lit shader comes in variants, chosen per draw by what it needs: llvmpipe runs every line
// of a shader whatever a uniform flag says, so a shadow-map lookup that a flag skips still costs
// its taps on every pixel. Each variant is its own program, made the first time it is drawn.
const char* kLitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// Per instance: the model matrix by columns and the material's colour.
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
flat out vec4 vColor;
out vec3 vNormal;
#if SHADOWS
out vec4 vShadow;
#endif
#if TEXTURED
out vec2 vUv;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    // The cofactor matrix is the inverse transpose up to its determinant, whose sign keeps
    // mirrored normals outward.
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float det = dot(m[0], cof[0]);
    vNormal = normalize(cof * aNormal) * (det < 0.0 ? -1.0 : 1.0);
    vColor = iColor;
#if SHADOWS
    vShadow = uLightViewProj * vec4(world.xyz + vNormal * 0.04, 1.0);
#endif
#if TEXTURED
    vUv = aUv;
#endif
    gl_Position = uViewProj * world;
}
)";

const char* kLitFS = R"(
flat in vec4 vColor;
in vec3 vNormal;
#if SHADOWS
in vec4 vShadow;
#endif
#if TEXTURED
in vec2 vUv;
#endif
uniform vec3 uLightDir;     // toward the light
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uTexture;
out vec4 fragColor;
#if SHADOWS
float Shadow() {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // Each tap is already a bilinear 2×2 comparison, so four taps give a soft edge; the high
    // filter spreads them wider (a 4×4-texel footprint) rather than adding taps, which
    // llvmpipe pays for on every shadowed pixel.
#if SHADOWS == 2
    const float spread = 1.0;
#else
    const float spread = 0.5;
#endif
    float sum = 0.0;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            sum += texture(uShadowMap, vec3(p.xy + (vec2(x, y) * 2.0 - 1.0) * spread * uShadowTexel, p.z - 0.0015));
        }
    }
    return sum / 4.0;
}
#endif
void main() {
    vec4 base = vColor;
#if TEXTURED
    base *= texture(uTexture, vUv);
#endif
#if LIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, uLightDir), 0.0);
#if SHADOWS
    float shadow = mix(1.0, Shadow(), uShadowStrength * 1.6);
#else
    float shadow = 1.0;
#endif
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 lit = base.rgb * (ambient + uLightColor * ndl * clamp(shadow, 0.0, 1.0) * 0.75);
    fragColor = vec4(lit, base.a);
#else
    fragColor = base;
#endif
}
)";

const char* kDepthVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0); }
)";

const char* kDepthFS = R"(#version 330 core
void main() {}
)";

const char* kSkyVS = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float t = pow(clamp(dir.y * 1.4 + 0.08, 0.0, 1.0), 0.8);
    fragColor = vec4(mix(uHorizon, uTop, t), 1.0);
}
)";

const char* kBatchVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
void main() {
    vUv = aUv; vColor = aColor; vLocal = aLocal; vShape = aShape;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

const char* kBatchFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
uniform sampler2D uImage;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (vShape.w < 0.5) c *= texture(uImage, vUv);
    else if (vShape.w < 1.5) c.a *= texture(uAtlas, vUv).r;
    if (vShape.z > 0.0) {
        vec2 q = abs(vLocal) - (vShape.xy - vec2(vShape.z));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

#ifdef __EMSCRIPTEN__
// The shaders are written for GL 3.3 core; WebGL2 takes the same text as GLSL ES 3.00 once the
// version line says so and the default precisions are given.
std::string ForWebGL(std::string text) {
    constexpr std::string_view kDesktop = "#version 330 core\n";
    if (text.compare(0, kDesktop.size(), kDesktop) == 0) {
        text.replace(0, kDesktop.size(),
                     "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                     "precision highp sampler2D;\nprecision highp sampler2DShadow;\n");
    }
    return text;
}
#endif

GLuint Compile(GLenum kind, const char* src, const std::string& prefix) {
    GLuint s = glCreateShader(kind);
#ifdef __EMSCRIPTEN__
    const std::string text = ForWebGL(prefix + src);
    const char* whole = text.c_str();
    glShaderSource(s, 1, &whole, nullptr);
#else
    const char* parts[] = {prefix.c_str(), src};
    glShaderSource(s, prefix.empty() ? 1 : 2, prefix.empty() ? &src : parts, nullptr);
#endif
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("render: shader does not compile: ") + log);
    }
    return s;
}

// `prefix` comes before both sources: the version line and the variant's switches.
GLuint Program(const char* vs, const char* fs, const std::string& prefix = {}) {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs, prefix), f = Compile(GL_FRAGMENT_SHADER, fs, prefix);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("render: shader does not link: ") + log);
    }
    return p;
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
    uint64_t version = 0;
    MeshBounds bounds;  // of the uploaded vertices, so that culling need not walk them
};

struct GpuTexture {
    GLuint tex = 0;
    uint64_t version = 0;
};

struct GpuTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
};

struct DrawItem {
    const GpuMesh* mesh;
    uint32_t first;  // the sub-mesh's index range
    uint32_t count;
    Matrix4 model;
    const Material* material;
    float distance;
    bool mirrored;
    bool receiveShadows;
    float radius;
    Vector3 centre;
    int variant;  // of the lit shader
};

// What one drawn copy of a mesh range needs beyond the mesh: where it is and its colour.
struct MeshInstance {
    Matrix4 model;
    Color color;
};

// Copies of one mesh range with the same material state, drawn with one instanced call; its
// instances are `count` consecutive ones from `firstInstance` in the frame's instance buffer.
struct DrawGroup {
    const DrawItem* item;  // the first: mesh, range, material state
    uint32_t firstInstance;
    uint32_t count;
};

// The same picture whether drawn one by one or as copies of one draw.
bool SameDraw(const DrawItem& a, const DrawItem& b) {
    return a.mesh == b.mesh && a.first == b.first && a.count == b.count && a.variant == b.variant &&
           a.mirrored == b.mirrored && a.material->mainTexture == b.material->mainTexture;
}

// Orders draws so that those SameDraw joins lie side by side.
bool DrawKeyLess(const DrawItem& a, const DrawItem& b) {
    if (a.mesh != b.mesh) {
        return std::less<const GpuMesh*>()(a.mesh, b.mesh);
    }
    if (a.first != b.first) {
        return a.first < b.first;
    }
    if (a.count != b.count) {
        return a.count < b.count;
    }
    if (a.variant != b.variant) {
        return a.variant < b.variant;
    }
    if (a.mirrored != b.mirrored) {
        return a.mirrored < b.mirrored;
    }
    return std::less<const Texture2D*>()(a.material->mainTexture.get(),
                                         b.material->mainTexture.get());
}

Vector3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

// Frustum planes (a, b, c, d) with normals inward, from a view-projection matrix.
std::array<Vector4, 6> FrustumPlanes(const Matrix4& m) {
    const Matrix4 t = glm::transpose(m);
    std::array<Vector4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (Vector4& v : p) {
        v /= glm::length(Vector3(v));
    }
    return p;
}

bool SphereVisible(const std::array<Vector4, 6>& planes, const Vector3& c, float r) {
    for (const Vector4& p : planes) {
        if (glm::dot(Vector3(p), c) + p.w < -r) {
            return false;
        }
    }
    return true;
}

// The scene's light as a camera pass uses it: a default direction when there is none.
struct SceneLight {
    const Light* light = nullptr;
    Vector3 toLight;
    bool shadows = false;
};

SceneLight FindSceneLight(Scene& scene) {
    SceneLight l;
    l.light = scene.FindObjectOfType<Light>();
    if (l.light && !l.light->isActiveAndEnabled()) {
        l.light = nullptr;
    }
    l.toLight =
        l.light ? -l.light->transform().forward() : glm::normalize(Vector3(-0.3f, 1, -0.4f));
    l.shadows =
        l.light && l.light->shadows != LightShadows::None && QualitySettings::shadowsEnabled();
    return l;
}

// The heights between which the camera sees meshes that take shadows: the slice of the view
// that needs a shadow map lies between them.
struct ReceiverSlab {
    float lo = std::numeric_limits<float>::max();
    float hi = -std::numeric_limits<float>::max();
    bool empty() const { return lo > hi; }
    void Add(float bottom, float top) {
        lo = std::min(lo, bottom);
        hi = std::max(hi, top);
    }
};

// The shadow camera for one view: the light's view and projection, and the planes (normals
// inward) of the part of the view whose meshes take shadows, for choosing casters.
struct ShadowFit {
    Matrix4 viewProj{1};
    std::array<Vector4, 8> planes{};
};

// The shadow camera for a map of `size` texels that covers the camera's view up to the light's
// shadow distance, and of that only the heights where shadows can fall (`slab`).
ShadowFit FitShadow(const Camera& cam, const Matrix4& view, const SceneLight& sceneLight, int size,
                    const ReceiverSlab& slab) {
    const float farDist = std::min(cam.farClipPlane, sceneLight.light->shadowDistance);
    const Matrix4 sliceVP =
        glm::perspective(cam.fieldOfView * kDegToRad, cam.aspect(), cam.nearClipPlane,
                         std::max(cam.nearClipPlane + 0.1f, farDist)) *
        view;
    const Matrix4 invVP = glm::inverse(sliceVP);
    Vector3 corners[8];
    Vector3 centre(0);
    for (int i = 0; i < 8; ++i) {
        Vector4 p = invVP * Vector4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        corners[i] = Vector3(p) / p.w;
        centre += corners[i] / 8.0f;
    }
    float radius = 0;
    for (const Vector3& c : corners) {
        radius = std::max(radius, glm::length(c - centre));
    }
    // The game camera looks down at the street, so most of the slice lies under the ground or
    // above the roofs where no shadow can land: the map covers the slice cut to the receivers'
    // heights (its corners between them and where its edges cross them).
    std::array<Vector3, 8 + 24> points;
    size_t count = 0;
    if (!slab.empty()) {
        for (const Vector3& c : corners) {
            if (c.y >= slab.lo && c.y <= slab.hi) {
                points[count++] = c;
            }
        }
        for (int i = 0; i < 8; ++i) {
            for (int bit = 1; bit < 8; bit <<= 1) {
                if (i & bit) {
                    continue;
                }
                const Vector3 a = corners[i], b = corners[i | bit];
                for (const float y : {slab.lo, slab.hi}) {
                    if ((a.y - y) * (b.y - y) < 0) {
                        points[count++] = a + (b - a) * ((y - a.y) / (b.y - a.y));
                    }
                }
            }
        }
    }
    if (count == 0) {
        std::copy(std::begin(corners), std::end(corners), points.begin());
        count = 8;
    }
    // The map covers that part's box as the light sees it, not a sphere around it: the
    // narrow game camera's slice is long and thin, and a sphere would spend most texels and
    // most caster draws on ground nobody sees. The light's view is a pure rotation, and the
    // box has whole-unit extents and a texel-aligned corner, so as the camera moves the map
    // slides by whole texels and shadow edges do not crawl.
    const Vector3 up = std::abs(sceneLight.toLight.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const Matrix4 lightRotation = glm::lookAt(Vector3(0), -sceneLight.toLight, up);
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (size_t i = 0; i < count; ++i) {
        const Vector3 q = Vector3(lightRotation * Vector4(points[i], 1));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    const float width = std::ceil(hi.x - lo.x) + 1, height = std::ceil(hi.y - lo.y) + 1;
    const float texelX = width / static_cast<float>(size);
    const float texelY = height / static_cast<float>(size);
    const float x0 = std::floor(lo.x / texelX) * texelX;
    const float y0 = std::floor(lo.y / texelY) * texelY;
    // The light looks down -z, so depth is -z; casters up to a slice's size above the
    // ground still reach it.
    const float nearDepth = -hi.z - std::max(radius, 20.0f);
    const float farDepth = -lo.z + 1;
    ShadowFit fit;
    fit.viewProj = glm::ortho(x0, x0 + width, y0, y0 + height, nearDepth, farDepth) * lightRotation;
    const auto slice = FrustumPlanes(sliceVP);
    std::copy(slice.begin(), slice.end(), fit.planes.begin());
    fit.planes[6] = slab.empty() ? Vector4(0, 0, 0, 1) : Vector4(0, 1, 0, -slab.lo);
    fit.planes[7] = slab.empty() ? Vector4(0, 0, 0, 1) : Vector4(0, -1, 0, slab.hi);
    return fit;
}

// Whether a caster (a sphere) throws any shadow into the part of the view `fit` describes: the
// sphere swept away from the light by `reach` must not lie wholly outside any of its planes.
bool CastsIntoView(const ShadowFit& fit, const Vector3& toLight, const Vector3& c, float r,
                   float reach) {
    for (const Vector4& p : fit.planes) {
        const float start = glm::dot(Vector3(p), c) + p.w;
        const float end = start - reach * glm::dot(Vector3(p), toLight);
        if (std::max(start, end) < -r) {
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- the backend ----------------------------------------------------------------------------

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
    GpuTarget screen;

    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture2D*, GpuTexture> textures;
    std::unordered_map<const RenderTexture*, GpuTarget> targets;

    std::vector<DrawItem> opaque, transparent, casters;
    ReceiverSlab receivers;
    // The camera's draws as instanced groups, and their instances, uploaded once a camera into
    // a buffer that keeps its size and only grows.
    std::vector<DrawGroup> opaqueGroups, transparentGroups, casterGroups;
    std::vector<MeshInstance> instances;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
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
    const GpuMesh& Upload(const Mesh& m);
    GLuint TextureOf(const Texture2D& t);
    GpuTarget& TargetOf(const RenderTexture& t);
    void EnsureTarget(GpuTarget& t, int w, int h);
    void UploadAtlas();

    // One camera's picture, pass by pass: what it sees, the shadow map, the clear, the meshes,
    // trails and 3D text, and the canvases it draws.
    void RenderCamera(const Camera& cam, bool clearAll);
    void CollectDrawItems(const Camera& cam, const Matrix4& viewProj, bool shadows, int pcf);
    void EnsureShadowMap(int size);
    void ShadowPass(const ShadowFit& fit);
    void ClearTarget(const Camera& cam, const GpuTarget& target, bool clearAll);
    void MeshPass(const Camera& cam, const Matrix4& viewProj, const Matrix4& lightViewProj,
                  const SceneLight& sceneLight);
    static int LitVariant(const Material& m, bool receiveShadows, int pcf);
    LitProgram& LitProgramOf(int variant);
    void UseLit(int variant);
    void BuildGroups(const Matrix4& lightViewProj, const ShadowFit* fit, const Vector3& toLight);
    void UploadInstances();
    void BindInstances(const GpuMesh& mesh, uint32_t firstInstance);
    void DrawLit(const DrawGroup& g);
    void DrawSky(const Camera& cam, const Matrix4& viewProj);
    void DrawBatch(gfx::Batch& batch, const Matrix4& matrix, bool depthTest);
};

namespace {
RenderSystem::Backend* gBackend = nullptr;

void ReleaseMesh(const Mesh* m) {
    if (!gBackend) {
        return;
    }
    if (auto it = gBackend->meshes.find(m); it != gBackend->meshes.end()) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ebo);
        gBackend->meshes.erase(it);
    }
}

void ReleaseTexture(const Texture2D* t) {
    if (!gBackend) {
        return;
    }
    if (auto it = gBackend->textures.find(t); it != gBackend->textures.end()) {
        glDeleteTextures(1, &it->second.tex);
        gBackend->textures.erase(it);
    }
}

void DeleteTarget(GpuTarget& t) {
    if (t.fbo) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    t = {};
}

void ReleaseTarget(const RenderTexture* r) {
    if (!gBackend) {
        return;
    }
    if (auto it = gBackend->targets.find(r); it != gBackend->targets.end()) {
        DeleteTarget(it->second);
        gBackend->targets.erase(it);
    }
}

// Reads tightly packed RGB rows from the bound read framebuffer. WebGL2 reads only RGBA from a
// colour buffer, so there the alpha is read and dropped.
void ReadRgb(int x, int y, int w, int h, uint8_t* rgb) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
    const size_t count = static_cast<size_t>(std::max(0, w)) * static_cast<size_t>(std::max(0, h));
    std::vector<uint8_t> rgba(count * 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 0; i < count; ++i) {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
#else
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
#endif
}

bool ReadPixelsHook(RenderTexture* source, int x, int y, int w, int h, Texture2D& dest, int destX,
                    int destY) {
    if (!gBackend) {
        return false;
    }
    const GpuTarget& t = source ? gBackend->TargetOf(*source) : gBackend->screen;
    if (!t.fbo) {
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(std::max(0, w)) *
                             static_cast<size_t>(std::max(0, h)) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ReadRgb(x, y, w, h, rgb.data());
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const size_t i =
                (static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 3;
            dest.SetPixel(destX + col, destY + row,
                          {rgb[i] / 255.0f, rgb[i + 1] / 255.0f, rgb[i + 2] / 255.0f, 1});
        }
    }
    return true;
}
}  // namespace

bool RenderSystem::Backend::Init(std::string& error) {
#ifdef __EMSCRIPTEN__
    // WebGL2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no GL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
#ifndef __EMSCRIPTEN__
    if (epoxy_gl_version() < 33) {
        error = "the GL context is older than 3.3";
        return false;
    }
#endif
    depth = Program(kDepthVS, kDepthFS);
    sky = Program(kSkyVS, kSkyFS);
    batch = Program(kBatchVS, kBatchFS);
    skyInvViewProj = glGetUniformLocation(sky, "uInvViewProj");
    skyTop = glGetUniformLocation(sky, "uTop");
    skyHorizon = glGetUniformLocation(sky, "uHorizon");
    depthViewProj = glGetUniformLocation(depth, "uViewProj");
    batchMatrix = glGetUniformLocation(batch, "uMatrix");
    batchImage = glGetUniformLocation(batch, "uImage");
    batchAtlas = glGetUniformLocation(batch, "uAtlas");

    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &batchVao);
    glGenBuffers(1, &batchVbo);
    glBindVertexArray(batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    const GLsizei stride = sizeof(gfx::BatchVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(gfx::BatchVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(gfx::BatchVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(gfx::BatchVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(gfx::BatchVertex, local)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(gfx::BatchVertex, shape)));
    glBindVertexArray(0);

    glGenTextures(1, &atlasTex);
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, gfx::FontAtlas::kSize, gfx::FontAtlas::kSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    gBackend = this;
    render::Hooks().releaseMesh = &ReleaseMesh;
    render::Hooks().releaseTexture = &ReleaseTexture;
    render::Hooks().releaseTarget = &ReleaseTarget;
    render::Hooks().readPixels = &ReadPixelsHook;
    return true;
}

void RenderSystem::Backend::Shutdown() {
    if (context) {
        SDL_GL_MakeCurrent(window, context);
        inspector.Shutdown();
        for (auto& [m, g] : meshes) {
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ebo);
        }
        for (auto& [t, g] : textures) {
            glDeleteTextures(1, &g.tex);
        }
        for (auto& [t, g] : targets) {
            DeleteTarget(g);
        }
        DeleteTarget(screen);
        if (shadowFbo) {
            glDeleteFramebuffers(1, &shadowFbo);
            glDeleteTextures(1, &shadowTex);
        }
        glDeleteTextures(1, &atlasTex);
        glDeleteBuffers(1, &batchVbo);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteVertexArrays(1, &batchVao);
        glDeleteVertexArrays(1, &emptyVao);
        for (GLuint p : {depth, sky, batch}) {
            glDeleteProgram(p);
        }
        for (LitProgram& p : litPrograms) {
            if (p.program) {
                glDeleteProgram(p.program);
            }
        }
        litPrograms = {};
        boundLit = nullptr;
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    meshes.clear();
    textures.clear();
    targets.clear();
    if (gBackend == this) {
        gBackend = nullptr;
        render::Hooks() = {};
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

const GpuMesh& RenderSystem::Backend::Upload(const Mesh& m) {
    GpuMesh& g = meshes[&m];
    if (g.version == m.version()) {
        return g;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    std::vector<float> data;
    data.reserve(m.vertices.size() * 8);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3(0, 1, 0);
        const Vector2 t = i < m.uv.size() ? m.uv[i] : Vector2(0);
        data.insert(data.end(),
                    {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z, n.x, n.y, n.z, t.x, t.y});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    // The instance attributes advance once a copy; BindInstances points them at a group.
    for (GLuint loc = 3; loc <= 7; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(m.indices.size());
    g.version = m.version();
    g.bounds = m.bounds();
    return g;
}

GLuint RenderSystem::Backend::TextureOf(const Texture2D& t) {
    GpuTexture& g = textures[&t];
    if (g.version == t.version()) {
        return g.tex;
    }
    if (!g.tex) {
        glGenTextures(1, &g.tex);
    }
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool rgba = t.channels() == 4;
    glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, t.width(), t.height(), 0,
                 rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, t.data().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.version = t.version();
    return g.tex;
}

void RenderSystem::Backend::EnsureTarget(GpuTarget& t, int w, int h) {
    if (t.fbo && t.w == w && t.h == h) {
        return;
    }
    DeleteTarget(t);
    t.w = w;
    t.h = h;
    glGenFramebuffers(1, &t.fbo);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("render: an off-screen target is incomplete");
    }
}

GpuTarget& RenderSystem::Backend::TargetOf(const RenderTexture& r) {
    GpuTarget& t = targets[&r];
    EnsureTarget(t, r.width(), r.height());
    return t;
}

void RenderSystem::Backend::UploadAtlas() {
    gfx::FontAtlas& atlas = gfx::FontAtlas::Get();
    if (atlasVersion == atlas.version()) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gfx::FontAtlas::kSize, gfx::FontAtlas::kSize, GL_RED,
                    GL_UNSIGNED_BYTE, atlas.pixels().data());
    atlasVersion = atlas.version();
}

void RenderSystem::Backend::DrawBatch(gfx::Batch& b, const Matrix4& matrix, bool depthTest) {
    if (b.commands.empty()) {
        return;
    }
    UploadAtlas();
    glUseProgram(batch);
    boundLit = nullptr;
    glUniformMatrix4fv(batchMatrix, 1, GL_FALSE, &matrix[0][0]);
    glUniform1i(batchImage, 0);
    glUniform1i(batchAtlas, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    // The buffer keeps its size and only grows (to twice what is needed): a new size every frame
    // would be a new allocation in the driver every frame.
    const size_t bytes = b.vertices.size() * sizeof(gfx::BatchVertex);
    if (bytes > batchCapacity) {
        batchCapacity = std::max<size_t>(bytes * 2, 64 * 1024);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), b.vertices.data());
    glDisable(GL_CULL_FACE);
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const gfx::BatchCommand& c : b.commands) {
        glBindTexture(GL_TEXTURE_2D, TextureOf(c.texture ? *c.texture : *Texture2D::White()));
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(c.first), static_cast<GLsizei>(c.count));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void RenderSystem::Backend::RenderCamera(const Camera& cam, bool clearAll) {
    const int w = cam.pixelWidth(), h = cam.pixelHeight();
    GpuTarget& target = cam.targetTexture ? TargetOf(*cam.targetTexture) : screen;
    if (!cam.targetTexture) {
        EnsureTarget(screen, Screen::width(), Screen::height());
    }
    const Matrix4 view = cam.viewMatrix();
    const Matrix4 proj = cam.projectionMatrix();
    const Matrix4 viewProj = proj * view;
    Scene& scene = Scene::Current();
    const SceneLight light = FindSceneLight(scene);

    const int pcf = light.shadows ? (QualitySettings::GetQualityLevel() >= 2 ? 2 : 1) : 0;
    CollectDrawItems(cam, viewProj, light.shadows, pcf);
    Matrix4 lightViewProj(1);
    ShadowFit fit;
    if (light.shadows) {
        const int size = QualitySettings::shadowMapSize();
        EnsureShadowMap(size);
        fit = FitShadow(cam, view, light, size, receivers);
        lightViewProj = fit.viewProj;
    }
    BuildGroups(lightViewProj, light.shadows ? &fit : nullptr, light.toLight);
    UploadInstances();
    if (light.shadows) {
        ShadowPass(fit);
    }
    ClearTarget(cam, target, clearAll);
    MeshPass(cam, viewProj, lightViewProj, light);

    worldBatch.Clear();
    render::CollectTrails(cam, worldBatch);
    render::CollectTextMeshes(cam, scene, worldBatch, glyphs);
    DrawBatch(worldBatch, viewProj, true);

    // Canvases drawn by this camera.
    uiBatch.Clear();
    gfx::CollectCanvases(&cam, {static_cast<float>(w), static_cast<float>(h)}, uiBatch);
    DrawBatch(uiBatch, glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)), false);
    glDisable(GL_SCISSOR_TEST);
    rendered = true;
}

void RenderSystem::Backend::CollectDrawItems(const Camera& cam, const Matrix4& viewProj,
                                             bool shadows, int pcf) {
    const Vector3 camPos = cam.transform().position();
    const Vector3 camFwd = cam.transform().forward();
    const auto planes = FrustumPlanes(viewProj);
    Scene& scene = Scene::Current();
    opaque.clear();
    transparent.clear();
    casters.clear();
    receivers = {};
    for (MeshRenderer* r : MeshRenderer::active()) {
        if (!r->enabled || !r->alive() || &r->gameObject().scene() != &scene ||
            !cam.cullingMask.Contains(r->gameObject().layer())) {
            continue;
        }
        const MeshFilter* mf = r->GetComponent<MeshFilter>();
        if (!mf || !mf->mesh || mf->mesh->indices.empty()) {
            continue;
        }
        const Matrix4& model = r->transform().localToWorldMatrix();
        const GpuMesh* gpu = &Upload(*mf->mesh);
        const MeshBounds& b = gpu->bounds;
        const Vector3 centre = Vector3(model * Vector4(b.center(), 1));
        const float radius =
            glm::length(b.size()) * 0.5f *
            std::max({glm::length(Vector3(model[0])), glm::length(Vector3(model[1])),
                      glm::length(Vector3(model[2]))});
        const bool visible = SphereVisible(planes, centre, radius);
        if (!visible && !(shadows && r->castShadows)) {
            continue;
        }
        if (visible && r->receiveShadows) {
            // The world box's height: the centre's, give or take the axes' vertical reach.
            const Vector3 half = b.size() * 0.5f;
            const float reach = std::abs(model[0].y) * half.x + std::abs(model[1].y) * half.y +
                                std::abs(model[2].y) * half.z;
            receivers.Add(centre.y - reach, centre.y + reach);
        }
        const auto& slots = r->sharedMaterials;
        // One draw per sub-mesh, each with its own slot (the last slot for any beyond).
        for (size_t sub = 0; sub < mf->mesh->subMeshCount(); ++sub) {
            const Mesh::SubMesh range = mf->mesh->subMesh(sub);
            if (range.count == 0) {
                continue;
            }
            const MaterialPtr& slot =
                slots.empty() ? nullptr : slots[std::min(sub, slots.size() - 1)];
            static const Material kDefault(Color{0.85f, 0.85f, 0.88f, 1});
            const Material* mat = slot ? slot.get() : &kDefault;
            if (mat->color().a <= 0.001f) {
                continue;
            }
            DrawItem item{gpu,
                          range.first,
                          range.count,
                          model,
                          mat,
                          glm::dot(centre - camPos, camFwd),
                          glm::determinant(glm::mat3(model)) < 0,
                          r->receiveShadows,
                          radius,
                          centre,
                          LitVariant(*mat, r->receiveShadows, pcf)};
            if (shadows && r->castShadows && mat->color().a > 0.5f) {
                casters.push_back(item);
            }
            if (visible) {
                (mat->isTransparent() ? transparent : opaque).push_back(item);
            }
        }
    }
    // Front to back, so hidden fragments fail the depth test before shading.
    std::sort(opaque.begin(), opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    stats.transparent += static_cast<int>(transparent.size());
}

void RenderSystem::Backend::EnsureShadowMap(int size) {
    if (shadowSize == size) {
        return;
    }
    if (shadowFbo) {
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
    }
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
#ifdef __EMSCRIPTEN__
    // OpenGL ES takes a 24-bit depth texture only as unsigned integers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
#endif
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
#ifdef __EMSCRIPTEN__
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
#else
    glDrawBuffer(GL_NONE);
#endif
    glReadBuffer(GL_NONE);
    shadowSize = size;
}

void RenderSystem::Backend::BuildGroups(const Matrix4& lightViewProj, const ShadowFit* fit,
                                        const Vector3& toLight) {
    instances.clear();
    // Consecutive items that draw alike join one group; `items` must list them side by side.
    auto group = [this](const std::vector<DrawItem>& items, std::vector<DrawGroup>& out) {
        out.clear();
        for (const DrawItem& d : items) {
            if (out.empty() || !SameDraw(*out.back().item, d)) {
                out.push_back({&d, static_cast<uint32_t>(instances.size()), 0});
            }
            instances.push_back({d.model, d.material->color()});
            ++out.back().count;
        }
    };
    // Opaque meshes by what they draw (so that copies join), the groups then front to back by
    // their nearest copy, so that hidden fragments still mostly fail the depth test first.
    std::stable_sort(opaque.begin(), opaque.end(), DrawKeyLess);
    group(opaque, opaqueGroups);
    std::sort(opaqueGroups.begin(), opaqueGroups.end(), [](const DrawGroup& a, const DrawGroup& b) {
        return a.item->distance < b.item->distance;
    });
    // Transparent ones keep their back-to-front order; only neighbours join.
    group(transparent, transparentGroups);
    casterGroups.clear();
    if (!fit) {
        return;
    }
    // Casters: only those whose shadow reaches what the camera sees. How far a shadow can
    // reach away from the light: down to the lowest receiver (a light nearly level with the
    // ground throws shadows too long to bound).
    const auto lightPlanes = FrustumPlanes(lightViewProj);
    const float slope = toLight.y;
    size_t kept = 0;
    for (const DrawItem& d : casters) {
        const float reach = slope > 0.05f && !receivers.empty()
                                ? std::max(0.0f, (d.centre.y + d.radius - receivers.lo) / slope)
                                : 1e4f;
        if (SphereVisible(lightPlanes, d.centre, d.radius) &&
            CastsIntoView(*fit, toLight, d.centre, d.radius, reach)) {
            casters[kept++] = d;
        }
    }
    casters.resize(kept);
    // The depth pass needs neither colour nor facing: copies of a mesh range join.
    std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh != b.mesh) {
            return std::less<const GpuMesh*>()(a.mesh, b.mesh);
        }
        return a.first != b.first ? a.first < b.first : a.count < b.count;
    });
    for (const DrawItem& d : casters) {
        const DrawGroup& last =
            casterGroups.empty() ? DrawGroup{nullptr, 0, 0} : casterGroups.back();
        if (!last.item || last.item->mesh != d.mesh || last.item->first != d.first ||
            last.item->count != d.count) {
            casterGroups.push_back({&d, static_cast<uint32_t>(instances.size()), 0});
        }
        instances.push_back({d.model, d.material->color()});
        ++casterGroups.back().count;
    }
    stats.shadowCasters += static_cast<int>(casters.size());
}

void RenderSystem::Backend::UploadInstances() {
    if (instances.empty()) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t bytes = instances.size() * sizeof(MeshInstance);
    // The store is made again only when it must grow (to twice what is needed); otherwise
    // the copies overwrite it in place.
    if (bytes > instanceCapacity) {
        instanceCapacity = std::max<size_t>(bytes * 2, 64 * 1024);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

void RenderSystem::Backend::BindInstances(const GpuMesh& mesh, uint32_t firstInstance) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const uintptr_t base = static_cast<uintptr_t>(firstInstance) * sizeof(MeshInstance);
    const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
    for (GLuint col = 0; col < 4; ++col) {
        glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + col * sizeof(Vector4)));
    }
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(MeshInstance, color)));
}

void RenderSystem::Backend::ShadowPass(const ShadowFit& fit) {
    const int size = shadowSize;
    // The map is sampled on unit 1 in the main pass; drawing into it while it is bound
    // there would make the driver treat the pass as a feedback loop.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, size, size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depth);
    boundLit = nullptr;
    glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, &fit.viewProj[0][0]);
    for (const DrawGroup& g : casterGroups) {
        const DrawItem& d = *g.item;
        BindInstances(*d.mesh, g.firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(d.first) * 4),
                                static_cast<GLsizei>(g.count));
        ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void RenderSystem::Backend::ClearTarget(const Camera& cam, const GpuTarget& target, bool clearAll) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    // The camera's part of the target; clears reach no further (until RenderCamera ends).
    const Camera::PixelRect vp = cam.pixelRect();
    glViewport(vp.x, vp.y, vp.width, vp.height);
    glScissor(vp.x, vp.y, vp.width, vp.height);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const Color bg = cam.backgroundColor;
    switch (cam.clearFlags) {
        case CameraClearFlags::SolidColor:
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Sky:
            // The sky itself is drawn after the opaque meshes.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth:
            if (clearAll) {
                glClearColor(bg.r, bg.g, bg.b, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
}

int RenderSystem::Backend::LitVariant(const Material& m, bool receiveShadows, int pcf) {
    const int textured = m.mainTexture ? 1 : 0;
    if (!m.lit) {
        return textured;
    }
    return 2 + textured * 3 + (receiveShadows ? pcf : 0);
}

RenderSystem::Backend::LitProgram& RenderSystem::Backend::LitProgramOf(int variant) {
    LitProgram& p = litPrograms[static_cast<size_t>(variant)];
    if (p.program) {
        return p;
    }
    const bool lit = variant >= 2;
    const int textured = lit ? (variant - 2) / 3 : variant;
    const int shadows = lit ? (variant - 2) % 3 : 0;
    const std::string prefix = "#version 330 core\n#define LIT " + std::to_string(lit ? 1 : 0) +
                               "\n#define TEXTURED " + std::to_string(textured) +
                               "\n#define SHADOWS " + std::to_string(shadows) + "\n";
    p.program = Program(kLitVS, kLitFS, prefix);
    auto at = [&](const char* name) { return glGetUniformLocation(p.program, name); };
    p.viewProj = at("uViewProj");
    p.lightViewProj = at("uLightViewProj");
    p.lightDir = at("uLightDir");
    p.lightColor = at("uLightColor");
    p.ambientSky = at("uAmbientSky");
    p.ambientGround = at("uAmbientGround");
    p.shadowStrength = at("uShadowStrength");
    p.shadowTexel = at("uShadowTexel");
    p.shadowMap = at("uShadowMap");
    p.texture = at("uTexture");
    return p;
}

void RenderSystem::Backend::UseLit(int variant) {
    LitProgram& p = LitProgramOf(variant);
    if (boundLit != &p) {
        glUseProgram(p.program);
        boundLit = &p;
    }
    if (p.pass == meshPass) {
        return;
    }
    // The pass's shared uniforms, once per variant and pass.
    p.pass = meshPass;
    const auto& pu = passUniforms;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &pu.viewProj[0][0]);
    glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, &pu.lightViewProj[0][0]);
    glUniform3fv(p.lightDir, 1, &pu.toLight[0]);
    glUniform3fv(p.lightColor, 1, &pu.lightColor[0]);
    glUniform3fv(p.ambientSky, 1, &pu.ambientSky[0]);
    glUniform3fv(p.ambientGround, 1, &pu.ambientGround[0]);
    glUniform1f(p.shadowStrength, pu.shadowStrength);
    glUniform1f(p.shadowTexel, pu.shadowTexel);
    glUniform1i(p.shadowMap, 1);
    glUniform1i(p.texture, 0);
}

void RenderSystem::Backend::MeshPass(const Camera& cam, const Matrix4& viewProj,
                                     const Matrix4& lightViewProj, const SceneLight& sceneLight) {
    const Light* light = sceneLight.light;
    const bool shadows = sceneLight.shadows;
    ++meshPass;
    boundLit = nullptr;
    auto& pu = passUniforms;
    pu.viewProj = viewProj;
    pu.lightViewProj = lightViewProj;
    pu.toLight = sceneLight.toLight;
    pu.lightColor = light ? Rgb(light->color) * light->intensity : Vector3(0.9f, 0.88f, 0.85f);
    pu.ambientSky = Rgb(RenderSettings::ambientSky);
    pu.ambientGround = Rgb(RenderSettings::ambientGround);
    pu.shadowStrength = light ? Clamp01(light->shadowStrength) : 0.0f;
    pu.shadowTexel = shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    for (const DrawGroup& g : opaqueGroups) {
        DrawLit(g);
    }
    // The sky after the opaque meshes, behind everything: it shades only the pixels they left.
    if (cam.clearFlags == CameraClearFlags::Sky) {
        DrawSky(cam, viewProj);
    }
    if (!transparentGroups.empty()) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const DrawGroup& g : transparentGroups) {
            DrawLit(g);
        }
        glDepthMask(GL_TRUE);
    }
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

void RenderSystem::Backend::DrawSky(const Camera& cam, const Matrix4& viewProj) {
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky);
    boundLit = nullptr;
    const Matrix4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(skyInvViewProj, 1, GL_FALSE, &inv[0][0]);
    const Vector3 top = Rgb(cam.skyTopColor), hor = Rgb(cam.skyHorizonColor);
    glUniform3fv(skyTop, 1, &top[0]);
    glUniform3fv(skyHorizon, 1, &hor[0]);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
}

void RenderSystem::Backend::DrawLit(const DrawGroup& g) {
    const DrawItem& d = *g.item;
    UseLit(d.variant);
    // The view flips handedness, so faces that are counter-clockwise in the model appear
    // clockwise; mirrored models flip once more.
    glFrontFace(d.mirrored ? GL_CCW : GL_CW);
    if (d.material->mainTexture) {
        glBindTexture(GL_TEXTURE_2D, TextureOf(*d.material->mainTexture));
    }
    BindInstances(*d.mesh, g.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(d.first) * 4),
                            static_cast<GLsizei>(g.count));
    ++stats.drawCalls;
}

// ---- the system -----------------------------------------------------------------------------

RenderSystem::RenderSystem(Mode mode) : mode_(mode), backend_(std::make_unique<Backend>()) {
    if (gInstance) {
        Log::Error("render: a second render system replaces the first");
    }
    gInstance = this;
}

RenderSystem::~RenderSystem() {
    if (mode_ != Mode::Headless) {
        backend_->Shutdown();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

RenderSystem* RenderSystem::Instance() {
    return gInstance;
}

std::unique_ptr<RenderSystem> RenderSystem::CreateHeadless(int width, int height) {
    Screen::SetSize(width, height);
    return std::unique_ptr<RenderSystem>(new RenderSystem(Mode::Headless));
}

namespace {
bool StartVideo(const char* driver, std::string& error) {
    if (driver) {
        // An unset driver tries Wayland first; offscreen runs must not depend on a display.
        SDL_setenv("SDL_VIDEODRIVER", driver, 1);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    return true;
}
}  // namespace

std::unique_ptr<RenderSystem> RenderSystem::CreateOffscreen(int width, int height,
                                                            std::string& error) {
    if (!StartVideo("offscreen", error)) {
        return nullptr;
    }
    std::unique_ptr<RenderSystem> rs(new RenderSystem(Mode::Offscreen));
    Backend& b = *rs->backend_;
    b.window = SDL_CreateWindow("Vantry Mobbel", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!b.window) {
        error = std::string("cannot create an off-screen surface: ") + SDL_GetError();
        return nullptr;
    }
    if (!b.Init(error)) {
        return nullptr;
    }
    Screen::SetSize(width, height);
    return rs;
}

std::unique_ptr<RenderSystem> RenderSystem::CreateWindowed(const WindowOptions& options,
                                                           std::string& error) {
    if (!StartVideo(nullptr, error)) {
        return nullptr;
    }
    // A window nobody can see (and nobody can close) is no window.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error =
            "no display for a window (video driver " + driver + "); use --offscreen or --headless";
        return nullptr;
    }
    std::unique_ptr<RenderSystem> rs(new RenderSystem(Mode::Windowed));
    Backend& b = *rs->backend_;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    b.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!b.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    if (!b.Init(error)) {
        return nullptr;
    }
    b.vsync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
    if (options.fullscreen) {
        rs->ToggleFullscreen();
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(b.window, &dw, &dh);
    Screen::SetSize(dw, dh);
    return rs;
}

void RenderSystem::ToggleFullscreen() {
    if (mode_ != Mode::Windowed) {
        return;
    }
    // Borderless at the desktop's own resolution: no mode switch, and the drawable size (read
    // back after every pump) follows.
    const bool want = !backend_->fullscreen;
    if (SDL_SetWindowFullscreen(backend_->window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Error(std::string("render: cannot change fullscreen: ") + SDL_GetError());
        return;
    }
    backend_->fullscreen = want;
}

std::string RenderSystem::deviceName() const {
    if (!hasContext()) {
        return {};
    }
    SDL_GL_MakeCurrent(backend_->window, backend_->context);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + ", " + (version ? version : "?");
}

bool RenderSystem::fullscreen() const {
    return backend_->fullscreen;
}

void* RenderSystem::nativeWindow() const {
    return mode_ == Mode::Windowed ? backend_->window : nullptr;
}

bool RenderSystem::vsync() const {
    return backend_->vsync;
}

void RenderSystem::SetInspectorVisible(bool visible) {
    Backend& b = *backend_;
    if (visible && !hasContext()) {
        Log::Message("inspector: nothing to draw on without a picture (headless)");
        return;
    }
    if (visible && !b.inspectorReady) {
        SDL_GL_MakeCurrent(b.window, b.context);
        std::string error;
        if (!b.inspector.Init(mode_ == Mode::Windowed ? b.window : nullptr, b.context, error)) {
            Log::Error(error);
            return;
        }
        b.inspectorReady = true;
    }
    b.inspector.setVisible(visible);
}

bool RenderSystem::inspectorVisible() const {
    return backend_->inspector.visible();
}

void RenderSystem::InspectorSelect(GameObject* object) {
    backend_->inspector.Select(object);
}

GameObject* RenderSystem::inspectorSelection() const {
    return backend_->inspector.selection();
}

render::Inspector& render::InspectorOf(RenderSystem& system) {
    return system.backend().inspector;
}

void RenderSystem::OnLateUpdate() {
    if (!Scene::HasCurrent()) {
        return;
    }
    for (TrailRenderer* t : TrailRenderer::all()) {
        t->Step();
    }
}

void RenderSystem::OnRender() {
    if (!suspended_) {
        RenderFrame();
    }
}

void RenderSystem::RenderFrame() {
    if (mode_ == Mode::Headless || !Scene::HasCurrent()) {
        UISystem::ClearDebugLabels();
        return;
    }
    Backend& b = *backend_;
    SDL_GL_MakeCurrent(b.window, b.context);
    b.stats = {};
    const int w = Screen::width(), h = Screen::height();
    b.EnsureTarget(b.screen, w, h);
    bool first = true;
    // One walk of the scene for its cameras, not one a pass.
    std::vector<Camera*>& cameras = b.cameras;
    Camera::AllCameras(cameras);
    for (Camera* cam : cameras) {
        if (cam->targetTexture) {
            b.RenderCamera(*cam, true);
        }
    }
    for (Camera* cam : cameras) {
        if (!cam->targetTexture) {
            b.RenderCamera(*cam, first);
            first = false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, b.screen.fbo);
    glViewport(0, 0, w, h);
    if (first) {
        // No camera draws the screen: a calm sky colour rather than black.
        glClearColor(0.55f, 0.78f, 0.95f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    b.uiBatch.Clear();
    const Vector2 size(static_cast<float>(w), static_cast<float>(h));
    gfx::CollectCanvases(nullptr, size, b.uiBatch);
    gfx::CollectDebugLabels(size, b.uiBatch);
    b.DrawBatch(b.uiBatch, glm::ortho(0.0f, size.x, 0.0f, size.y), false);
    UISystem::ClearDebugLabels();
    if (b.inspector.visible()) {
        b.inspector.Draw(Scene::Current(), w, h, Time::unscaledDeltaTime());
    }

    if (mode_ == Mode::Windowed) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, b.screen.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(b.window);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    b.rendered = true;
    stats_ = b.stats;
}

void Camera::Render() {
    RenderSystem* rs = RenderSystem::Instance();
    if (rs && rs->hasContext() && Scene::HasCurrent()) {
        rs->backend().RenderCamera(*this, true);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (!targetTexture) {
        return;
    }
    // Without a context the picture is the clear colour, over the camera's part of the target.
    const Color c = clearFlags == CameraClearFlags::Sky ? skyHorizonColor : backgroundColor;
    const int tw = targetTexture->width();
    auto& px = targetTexture->cpuPixels();
    px.resize(static_cast<size_t>(tw) * static_cast<size_t>(targetTexture->height()) * 3);
    const PixelRect vp = pixelRect();
    for (int y = vp.y; y < vp.y + vp.height; ++y) {
        for (int x = vp.x; x < vp.x + vp.width; ++x) {
            const size_t i =
                (static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)) * 3;
            px[i] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255));
            px[i + 1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255));
            px[i + 2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255));
        }
    }
}

bool RenderSystem::ReadScreen(std::vector<uint8_t>& rgb, int& width, int& height) {
    if (mode_ == Mode::Headless || !backend_->screen.fbo) {
        return false;
    }
    Backend& b = *backend_;
    SDL_GL_MakeCurrent(b.window, b.context);
    width = b.screen.w;
    height = b.screen.h;
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b.screen.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ReadRgb(0, 0, width, height, rgb.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

bool RenderSystem::SaveScreenshot(const std::string& path, std::string& error) {
    if (mode_ == Mode::Headless) {
        error = "no picture in headless mode (use --offscreen)";
        return false;
    }
    if (!backend_->rendered) {
        RenderFrame();
    }
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!ReadScreen(rgb, w, h)) {
        error = "nothing has been rendered yet";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, ec);
    }
    const int stride = w * 3;
    if (!stbi_write_png(path.c_str(), w, h, 3,
                        rgb.data() + static_cast<size_t>(stride) * static_cast<size_t>(h - 1),
                        -stride)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace vm
