#pragma once
// Rendering: meshes, materials, textures, sprites, cameras, lights, renderers, skid trails and
// 3D text labels, plus the window and the frame's render system.
//
// Every component here is plain data first: a scene renders nothing and needs no GL context
// until a RenderSystem with a context is attached, so tests and the headless game use the same
// components without a window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vm {

// ---- assets ---------------------------------------------------------------------------------

enum class PrimitiveType { Box, Cylinder, Sphere, Capsule, Cone, Plane, Quad };
VM_ENUM(PrimitiveType, Box, Cylinder, Sphere, Capsule, Cone, Plane, Quad)

struct MeshBounds {
    Vector3 min{0, 0, 0};
    Vector3 max{0, 0, 0};
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
};

// Triangles with normals and texture coordinates. Primitives are unit sized and centred
// (box 1×1×1, cylinder and capsule 1 across and 2 high, plane 10×10 facing up, quad 1×1 facing -z).
class Mesh {
  public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<uint32_t> indices;
    // Index ranges drawn with the renderer's material slots in order: range i takes slot i, and
    // ranges past the last slot take the last one. Empty means one range over every index.
    struct SubMesh {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    std::vector<SubMesh> subMeshes;
    size_t subMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
    SubMesh subMesh(size_t i) const;

    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Shared, immutable meshes: every box renderer draws the same one.
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);
    static std::shared_ptr<Mesh> Create(PrimitiveType type);
    struct Part {
        std::shared_ptr<Mesh> mesh;
        Matrix4 transform{1.0f};
        int subMesh = 0;  // the material slot that draws this part
    };
    // One mesh from several placed parts (a car body with its cabin); parts with the same
    // sub-mesh index share one range.
    static std::shared_ptr<Mesh> Combine(const std::vector<Part>& parts);

    MeshBounds bounds() const;
    // Adds a copy of `mesh` placed by `transform` (faces kept outward when it mirrors).
    void Append(const Mesh& mesh, const Matrix4& transform);
    // Call after changing the arrays so the GPU copy is refreshed.
    void MarkChanged() { ++version_; }
    uint64_t version() const { return version_; }

  private:
    uint64_t version_ = 1;
};

// 24-bit RGB pixels (or RGBA for sprites loaded with transparency), rows from the bottom up as
// GL reads them.
class Texture2D {
  public:
    enum class Format { RGB24, RGBA32 };
    Texture2D(int width, int height, Format format = Format::RGB24);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Format format() const { return format_; }
    int channels() const { return format_ == Format::RGB24 ? 3 : 4; }
    const std::vector<uint8_t>& data() const { return pixels_; }
    std::vector<uint8_t>& data() { return pixels_; }

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    // Copies a rectangle of the active render target (RenderTexture::active, else the screen)
    // into this texture at (destX, destY). Without a context the source is the target's CPU copy.
    void ReadPixels(int x, int y, int width, int height, int destX, int destY);
    // Uploads the pixels on the next draw.
    void Apply() { ++version_; }
    uint64_t version() const { return version_; }

    // PNG bytes (empty on failure).
    std::vector<uint8_t> EncodeToPNG() const;
    // Loads a PNG or JPEG file; null with a message on failure.
    static std::shared_ptr<Texture2D> LoadFile(const std::string& path, std::string& error);
    static std::shared_ptr<Texture2D> White();

  private:
    int width_, height_;
    Format format_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

// An off-screen colour target with a depth buffer; a camera renders into it when set as its
// target texture.
class RenderTexture {
  public:
    RenderTexture(int width, int height, int depthBits = 24);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    // RGB rows from the bottom up: what the last render left when there is no GL context (the
    // camera's clear colour), or a read-back otherwise.
    std::vector<uint8_t>& cpuPixels() { return cpu_; }

    // The source of Texture2D::ReadPixels; null means the screen.
    static RenderTexture* active;

  private:
    int width_, height_, depthBits_;
    std::vector<uint8_t> cpu_;
};

// A rectangle of a texture shown by UI images and the like.
class Sprite {
  public:
    std::shared_ptr<Texture2D> texture;
    // In texture pixels, origin bottom left.
    Vector4 rect{0, 0, 0, 0};  // x, y, width, height
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    std::string name;

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Vector4 rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100);
    // Named sprites content can refer to; a name that is not registered is tried as an image
    // file below the content folder.
    static void Register(const std::string& name, std::shared_ptr<Sprite> sprite);
    static std::shared_ptr<Sprite> Find(const std::string& name);
    static void SetContentFolder(std::string folder);
};

enum class RenderingMode { Opaque, Transparent };
VM_ENUM(RenderingMode, Opaque, Transparent)

// Colour properties by name ("_Color" is the main one) and an optional texture.
class Material {
  public:
    std::string name;
    RenderingMode mode = RenderingMode::Opaque;
    // Unlit materials ignore the light (sky props, glowing bulbs, UI in the world).
    bool lit = true;
    std::shared_ptr<Texture2D> mainTexture;

    Material();
    explicit Material(Color c, std::string name = {});
    std::shared_ptr<Material> Clone() const;
    // Makes this material what Clone of `source` would be, reusing this one's memory.
    void BecomeCopyOf(const Material& source);

    Color color() const { return GetColor("_Color"); }
    void setColor(const Color& c) { SetColor("_Color", c); }
    // Alpha is kept in [0, 1]; colour channels stay as given (HDR tints are allowed).
    void SetColor(std::string_view property, const Color& c);
    Color GetColor(std::string_view property) const;
    bool HasProperty(std::string_view property) const;
    // Opaque materials with alpha below 1 draw in the transparent pass.
    bool isTransparent() const { return mode == RenderingMode::Transparent || color().a < 0.999f; }

    // Named materials content can refer to ("CarRed"), registered by the content loader.
    static void Register(const std::string& name, std::shared_ptr<Material> material);
    static std::shared_ptr<Material> Find(const std::string& name);

  private:
    struct Property {
        std::string name;
        Color value;
    };
    std::vector<Property> colors_;
};

using MaterialPtr = std::shared_ptr<Material>;
using MeshPtr = std::shared_ptr<Mesh>;
using SpritePtr = std::shared_ptr<Sprite>;

// A set of layers (bit i = layer i). Content writes it as a list of layer names, or "Everything".
struct LayerMask {
    uint32_t value = 0xffffffffu;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    static LayerMask Of(std::initializer_list<std::string_view> names);
    friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

// Global look of the world: ambient light and fog-free sky defaults.
struct RenderSettings {
    static Color ambientSky;
    static Color ambientGround;
};

// Quality levels as the settings screen lists them; shadows are off at the lowest level.
//
// The level is the engine's own setting, kept apart from the game's settings: once the
// application asks to keep it across starts, the level stored in the engine's settings
// (SettingsStore::EngineInstance, key "QualityLevel") is taken at once and every change is
// written there. Until then (tests, tools) it lives in memory only.
class QualitySettings {
  public:
    static constexpr const char* kStoreKey = "QualityLevel";
    static constexpr int kDefaultLevel = 2;

    static const std::vector<std::string>& names();
    static int GetQualityLevel();
    static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
    // Reads the stored level (a missing or unusable one leaves the level as it is) and from
    // then on stores every change; false goes back to memory only.
    static void KeepAcrossStarts(bool keep);
    static bool shadowsEnabled();
    static int shadowMapSize();
};

// The size of what the game draws into, in pixels.
class Screen {
  public:
    static int width();
    static int height();
    // Set by the render system (window drawable size) and by headless runs.
    static void SetSize(int width, int height);
};

// ---- components -----------------------------------------------------------------------------

class Renderer : public Component {
    VM_COMPONENT(Renderer, Component)
  public:
    bool enabled = true;
    bool castShadows = true;
    bool receiveShadows = true;

    // The configured slots, shared with every copy of the template.
    std::vector<MaterialPtr> sharedMaterials;

    // This renderer's own copies (made on first use): changing one changes no other object.
    MaterialPtr material();
    std::vector<MaterialPtr> materials();
    // Replaces every slot; the given materials are used as they are (shared).
    void setMaterials(std::vector<MaterialPtr> materials);
    void setMaterial(MaterialPtr material);
    MaterialPtr sharedMaterial() const {
        return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
    }

    bool isVisible() const;

  protected:
    // Takes the other's settings and materials. Copies this renderer made of its own stay
    // its own, refilled from the other's materials, so that a recycled object fading again makes
    // no new copy.
    Renderer& operator=(const Renderer& other);
    // Owns material copies where the model does.
    void PrepareLike(const Component& model) override;

  private:
    std::vector<bool> owned_;
};

class MeshFilter final : public Component {
    VM_COMPONENT(MeshFilter, Component)
  public:
    MeshPtr mesh;
};

class MeshRenderer final : public Renderer {
    VM_COMPONENT(MeshRenderer, Renderer)
  public:
    ~MeshRenderer() override;
    // Every mesh renderer on an active object, of any scene, in no particular order: the
    // renderer walks this rather than every object of the scene.
    static const std::vector<MeshRenderer*>& active();

  protected:
    void HandleActivated() override;
    void HandleDeactivated() override;
    void HandleDestroyed() override;

  private:
    static constexpr size_t kUnlisted = static_cast<size_t>(-1);
    size_t listIndex_ = kUnlisted;
};

enum class CameraClearFlags { Sky, SolidColor, Depth, Nothing };
VM_ENUM(CameraClearFlags, Sky, SolidColor, Depth, Nothing)

class Camera final : public Behaviour {
    VM_COMPONENT(Camera, Behaviour)
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;
    CameraClearFlags clearFlags = CameraClearFlags::Sky;
    Color backgroundColor{0.55f, 0.78f, 0.95f, 1};
    Color skyTopColor{0.33f, 0.62f, 0.93f, 1};
    Color skyHorizonColor{0.82f, 0.92f, 0.98f, 1};
    LayerMask cullingMask;
    float depth = 0;
    // The part of the target this camera draws into: x, y, width, height as fractions of the
    // target (origin bottom left), clamped to the target.
    Vector4 rect{0, 0, 1, 1};
    // Not content: set by code for render-once pictures.
    std::shared_ptr<RenderTexture> targetTexture;

    // `rect` in pixels of the target (the screen without one).
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    PixelRect pixelRect() const;
    int pixelWidth() const { return pixelRect().width; }
    int pixelHeight() const { return pixelRect().height; }
    float aspect() const;
    Matrix4 viewMatrix() const;
    Matrix4 projectionMatrix() const;
    // Pixels of the target (origin bottom left, z = distance) to a ray and back.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    struct Ray {
        Vector3 origin;
        Vector3 direction;
    };
    Ray ScreenPointToRay(const Vector2& screen) const;

    // Renders this camera once now into its target (or the screen). Without a context it only
    // fills a target's CPU copy with the clear colour.
    void Render();

    static Camera* main();  // the enabled camera tagged "MainCamera", else the first one
    static std::vector<Camera*> allCameras();  // enabled ones, by depth
    // The same into `out` (emptied first), allocating nothing once `out` has grown.
    static void AllCameras(std::vector<Camera*>& out);
};

enum class LightType { Directional };
VM_ENUM(LightType, Directional)
enum class LightShadows { None, Soft };
VM_ENUM(LightShadows, None, Soft)

// One directional light lights the world; it shines along its transform's forward.
class Light final : public Behaviour {
    VM_COMPONENT(Light, Behaviour)
  public:
    LightType lightType = LightType::Directional;
    Color color{1, 0.97f, 0.92f, 1};
    float intensity = 1;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.55f;
    // World units in front of the camera that receive shadows.
    float shadowDistance = 60;
};

// A ribbon left behind by a moving object (skid marks). It lies in the plane of its object's
// up axis and fades over `time` seconds.
class TrailRenderer final : public Renderer {
    VM_COMPONENT(TrailRenderer, Renderer)
  public:
    float time = 2;
    float startWidth = 0.25f;
    float endWidth = 0.25f;
    Color startColor{0.18f, 0.17f, 0.2f, 0.85f};
    Color endColor{0.18f, 0.17f, 0.2f, 0};
    float minVertexDistance = 0.1f;
    bool emitting = true;

    struct Point {
        Vector3 position;
        Vector3 up;
        float time;
    };
    ~TrailRenderer() override;

    const std::vector<Point>& points() const { return points_; }
    void Clear() { points_.clear(); }
    // Called by the frame (late): adds and ages points.
    void Step();
    // The trails on active objects (the frame steps them without a search).
    static const std::vector<TrailRenderer*>& all();

  protected:
    void HandleActivated() override;
    void HandleDeactivated() override;
    void HandleDestroyed() override;
    // Has the room for points the model has.
    void PrepareLike(const Component& model) override;

  private:
    static constexpr size_t kUsualPoints = 128;
    std::vector<Point> points_;
    bool listed_ = false;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
VM_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
        LowerLeft, LowerCenter, LowerRight)

// Text placed in the world (labels over the level). Faces along its transform's -forward, so a
// label looks at the camera when its forward points away from it.
class TextMesh final : public Component {
    VM_COMPONENT(TextMesh, Component)
  public:
    std::string text;
    int fontSize = 64;            // glyph resolution in pixels
    float characterSize = 0.01f;  // world units per pixel of the font
    TextAnchor anchor = TextAnchor::MiddleCenter;
    Color color{1, 1, 1, 1};
    bool bold = true;
    Color outlineColor{0.12f, 0.1f, 0.16f, 1};
    float outlineWidth = 2;  // font pixels, 0 for none
};

// ---- asset fields in content -------------------------------------------------------------

// A material is a registered name ("CarRed") or an inline {"color": ..., "mode": ..., "lit": ...}.
template <>
struct FieldTraits<MaterialPtr> {
    static Json Save(const MaterialPtr& m);
    static bool Load(MaterialPtr& out, const Json& j, LoadContext& ctx, std::string& err);
    static void Remap(MaterialPtr&, const RemapTable&) {}
};

// A mesh is a primitive name ("Box"), or {"parts": [{"primitive", "position", "rotation",
// "scale", "slot"}, ...]} for a composition; "slot" (default 0) is the material slot of a part.
template <>
struct FieldTraits<MeshPtr> {
    static Json Save(const MeshPtr& m);
    static bool Load(MeshPtr& out, const Json& j, LoadContext& ctx, std::string& err);
    static void Remap(MeshPtr&, const RemapTable&) {}
};

// A sprite is a registered name or an image file below the content folder.
template <>
struct FieldTraits<SpritePtr> {
    static Json Save(const SpritePtr& s);
    static bool Load(SpritePtr& out, const Json& j, LoadContext& ctx, std::string& err);
    static void Remap(SpritePtr&, const RemapTable&) {}
};

// A list of layer names, "Everything" or "Nothing".
template <>
struct FieldTraits<LayerMask> {
    static Json Save(const LayerMask& m);
    static bool Load(LayerMask& out, const Json& j, LoadContext& ctx, std::string& err);
    static void Remap(LayerMask&, const RemapTable&) {}
};

// ---- the render system ----------------------------------------------------------------------

struct WindowOptions {
    std::string title = "Vantry Mobbel";
    int width = 540;
    int height = 960;
    bool resizable = true;
    bool fullscreen = false;
};

// Owns the window and the GL context (or neither, headless) and draws the frame: every enabled
// camera by depth, then the overlay canvases. Add it to the scene with Scene::AddSystem.
class RenderSystem : public EngineSystem {
  public:
    enum class Mode { Headless, Offscreen, Windowed };

    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // No window and no GL: components stay plain data, the UI still lays out.
    static std::unique_ptr<RenderSystem> CreateHeadless(int width = 540, int height = 960);
    // A GL 3.3 core context on SDL's offscreen driver (llvmpipe), rendering into a target of
    // the given size. Null with a message when no context can be made.
    static std::unique_ptr<RenderSystem> CreateOffscreen(int width, int height, std::string& error);
    static std::unique_ptr<RenderSystem> CreateWindowed(const WindowOptions& options,
                                                        std::string& error);
    // The live one (null when none exists).
    static RenderSystem* Instance();

    Mode mode() const { return mode_; }
    bool hasContext() const { return mode_ != Mode::Headless; }
    // The GL renderer and version ("llvmpipe (LLVM 15.0.6, 256 bits), 4.5 (Core Profile)..."),
    // empty headless: what a frame time was measured on.
    std::string deviceName() const;

    // The window (an `SDL_Window*`) of a windowed run, null otherwise; its events are handled
    // by WindowEvents.
    void* nativeWindow() const;
    // The buffer swap waits for the display's refresh (the driver took the swap interval).
    bool vsync() const;
    void ToggleFullscreen();
    bool fullscreen() const;
    // While suspended (the window is off the screen) frames go on and nothing is drawn.
    void setSuspended(bool suspended) { suspended_ = suspended; }
    bool suspended() const { return suspended_; }

    // The developer inspector overlay (Dear ImGui): the scene tree and the reflected fields of
    // the selected object, drawn over the frame (and so into screenshots). F1 toggles it in a
    // window; while it has the pointer or the keyboard, the game does not see them.
    void SetInspectorVisible(bool visible);
    bool inspectorVisible() const;
    void InspectorSelect(GameObject* object);
    GameObject* inspectorSelection() const;

    // Renders the whole frame now (the frame loop calls it through OnRender).
    void RenderFrame();
    // Writes the last rendered frame as a PNG. Headless has no picture: false with a message.
    bool SaveScreenshot(const std::string& path, std::string& error);
    // The last rendered frame as RGB rows from the bottom up.
    bool ReadScreen(std::vector<uint8_t>& rgb, int& width, int& height);

    void OnLateUpdate() override;
    void OnRender() override;

    struct Stats {
        int drawCalls = 0;
        int shadowCasters = 0;
        int transparent = 0;
    };
    const Stats& lastStats() const { return stats_; }

    struct Backend;
    Backend& backend() { return *backend_; }

  private:
    RenderSystem(Mode mode);
    Mode mode_;
    bool suspended_ = false;
    std::unique_ptr<Backend> backend_;
    Stats stats_;
};

}  // namespace vm
