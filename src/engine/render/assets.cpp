// Meshes, textures, sprites, materials and the content forms that name them.

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/render/gpu_hooks.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/storage.h"

namespace vm {

namespace render {
// Builds primitive and merged meshes on the CPU, holds texture pixels, and keeps sprites and
// materials in registries by name. The content forms at the end turn JSON into these assets
// through Mesh::Primitive, Mesh::Combine, Sprite::Find and Material::Find, so a material name must
// be registered before a form that uses it is loaded, while a sprite name may also be read from an
// image under the content folder. Work that needs the GPU goes through the one hook table returned
// here, and each hook is tested before it is called because it may be unset. The registries, the
// primitive cache, the quality level and the screen size are shared by the whole process.
GpuHooks& Hooks() {
    static GpuHooks hooks;
    return hooks;
}
}  // namespace render

// ---- meshes ---------------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends to a mesh it refers to but does not own. Positions, normals and uv grow together, so one
// index is valid in all three. It does not call MarkChanged as Mesh::Append does; Create uses it
// on a mesh it has just made.
struct Builder {
    Mesh& m;
    uint32_t Vertex(Vector3 p, Vector3 n, Vector2 t) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        m.uv.push_back(t);
        return static_cast<uint32_t>(m.vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
    // Corners counter-clockwise as seen from the side the normal points to.
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
        // The four corners take consecutive indices, so the two triangles share the diagonal a to
        // c. With 8 vertices already present, i is 8 and the triangles are 8, 9, 10 and 8, 10, 11.
        const uint32_t i = Vertex(a, n, {0, 0});
        Vertex(b, n, {1, 0});
        Vertex(c, n, {1, 1});
        Vertex(d, n, {0, 1});
        Tri(i, i + 1, i + 2);
        Tri(i, i + 2, i + 3);
    }
};

// A cube of side 1 around the origin. Faces share no corners, since each corner needs a different
// normal per face: 24 vertices and 36 indices.
void BuildBox(Builder& b) {
    const float h = 0.5f;
    b.Quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    b.Quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    b.Quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    b.Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    b.Quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    b.Quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
}

// A surface of revolution around y from a profile of (radius, y, normal) points, bottom to top.
struct ProfilePoint {
    float r, y;
    Vector2 n;  // (radial, y)
};

// Places one ring of vertices per profile point and joins neighbouring rings. Needs at least two
// profile points and one segment, as both counts are used in divisors. The points must run bottom
// to top, or the faces turn inward.
void BuildLathe(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    const uint32_t base = static_cast<uint32_t>(b.m.vertices.size());
    // The first and last vertex of a ring share a position but have u = 0 and u = 1, so a texture
    // wraps without running backwards over the last segment. 20 segments give 21 vertices.
    const uint32_t ring = static_cast<uint32_t>(segments + 1);
    for (size_t i = 0; i < profile.size(); ++i) {
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            const ProfilePoint& p = profile[i];
            b.Vertex({p.r * c, p.y, p.r * sn},
                     glm::normalize(Vector3(p.n.x * c, p.n.y, p.n.x * sn)),
                     {static_cast<float>(s) / static_cast<float>(segments),
                      static_cast<float>(i) / static_cast<float>(profile.size() - 1)});
        }
    }
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // a is on the lower ring and c straight above it. With base 0, ring 21, i = 1 and s =
            // 0, a is 21 and c is 42, giving triangles 21, 42, 22 and 22, 42, 43.
            const uint32_t a = base + static_cast<uint32_t>(i) * ring + s;
            const uint32_t c = a + ring;
            b.Tri(a, c, a + 1);
            b.Tri(a + 1, c, c + 1);
        }
    }
}

// A flat disc as a fan around a centre vertex. It has its own rim instead of reusing the lathe's
// ring, because its normals point along y and a shared vertex would have to blend the two.
void BuildCap(Builder& b, float y, float r, bool up, int segments) {
    const Vector3 n(0, up ? 1.0f : -1.0f, 0);
    const uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        b.Vertex({r * std::cos(a), y, r * std::sin(a)}, n,
                 {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        // Growing angles turn from x towards z, which is clockwise seen from above, so the upper
        // cap takes its rim vertices in reverse to face up. The largest index, centre + 1 +
        // segments, is the repeated rim vertex that closes the circle.
        if (up) {
            b.Tri(centre, centre + 2 + s, centre + 1 + s);
        } else {
            b.Tri(centre, centre + 1 + s, centre + 2 + s);
        }
    }
}

// Adds steps + 1 points of an arc to out, keeping what is already there so that arcs can be
// chained. Angles are measured from the equator: -kPi / 2 is the bottom, 0 the widest ring, kPi /
// 2 the top. The cosine and sine serve as the normal too, already of length 1.
void BuildSphereProfile(std::vector<ProfilePoint>& out, float r, float yOffset, float from,
                        float to, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        const float c = std::cos(t), s = std::sin(t);
        out.push_back({r * c, yOffset + r * s, {c, s}});
    }
}

}  // namespace

// The hook runs in the destructor's body, while the members still exist. GPU copies are keyed by
// mesh address, so they have to go before another mesh can get the same address.
Mesh::~Mesh() {
    if (render::Hooks().releaseMesh) {
        render::Hooks().releaseMesh(this);
    }
}

// Makes a new mesh on each call, which the caller may edit freely; Primitive returns a shared one.
std::shared_ptr<Mesh> Mesh::Create(PrimitiveType type) {
    auto mesh = std::make_shared<Mesh>();
    Builder b{*mesh};
    constexpr int kSeg = 20;
    switch (type) {
        case PrimitiveType::Box:
            BuildBox(b);
            break;
        case PrimitiveType::Sphere: {
            std::vector<ProfilePoint> p;
            // 12 steps of 15 degrees from pole to pole: 13 rings of 21 vertices, 273 in all.
            BuildSphereProfile(p, 0.5f, 0, -kPi / 2, kPi / 2, 12);
            BuildLathe(b, p, kSeg);
            break;
        }
        case PrimitiveType::Cylinder:
            // Radius 0.5 and height 2. Both profile points have the same sideways normal, so the
            // side is shaded round while the edge to the caps stays sharp.
            BuildLathe(b, {{0.5f, -1, {1, 0}}, {0.5f, 1, {1, 0}}}, kSeg);
            BuildCap(b, 1, 0.5f, true, kSeg);
            BuildCap(b, -1, 0.5f, false, kSeg);
            break;
        case PrimitiveType::Capsule: {
            std::vector<ProfilePoint> p;
            // Two half spheres centred at y = -0.5 and y = 0.5. The first arc ends and the second
            // starts at radius 0.5, so the lathe joins those two rings into the straight side. The
            // whole runs from y = -1 to y = 1.
            BuildSphereProfile(p, 0.5f, -0.5f, -kPi / 2, 0, 6);
            BuildSphereProfile(p, 0.5f, 0.5f, 0, kPi / 2, 6);
            BuildLathe(b, p, kSeg);
            break;
        }
        case PrimitiveType::Cone: {
            // Slanted side normal for a cone of radius 0.5 and height 1.
            const Vector2 n = glm::normalize(Vector2(1, 0.5f));
            // The side runs (-0.5, 1) from rim to tip, and its product with (1, 0.5) is -0.5 + 0.5
            // = 0, so the normal is square to it. The tip is a full ring of radius 0, which lets
            // each segment keep its own normal there.
            BuildLathe(b, {{0.5f, -0.5f, n}, {0.0f, 0.5f, n}}, kSeg);
            BuildCap(b, -0.5f, 0.5f, false, kSeg);
            break;
        }
        case PrimitiveType::Plane:
            b.Quad({-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}, {0, 1, 0});
            break;
        case PrimitiveType::Quad:
            // Faces -z, so the corners start at positive x: that is the left side for a viewer in
            // front of it, and u grows to that viewer's right.
            b.Quad({0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0},
                   {0, 0, -1});
            break;
    }
    // The name matters beyond display: the mesh content form saves it, and loading that string
    // looks the primitive up again.
    for (const auto& [name, value] : EnumInfo<PrimitiveType>::Names()) {
        if (value == type) {
            mesh->name = name;
        }
    }
    return mesh;
}

// Each primitive is built on first use and kept until the process ends. All callers get the same
// object, so a change to its vertices shows wherever it is used.
std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
    static std::map<PrimitiveType, std::shared_ptr<Mesh>> cache;
    auto& slot = cache[type];
    if (!slot) {
        slot = Create(type);
    }
    return slot;
}

// A mesh without a sub-mesh list counts as one sub-mesh over all its indices: for a box,
// subMesh(0) is {0, 36}. An index past the end gives a default SubMesh instead of failing.
Mesh::SubMesh Mesh::subMesh(size_t i) const {
    if (subMeshes.empty()) {
        return i == 0 ? SubMesh{0, static_cast<uint32_t>(indices.size())} : SubMesh{};
    }
    return i < subMeshes.size() ? subMeshes[i] : SubMesh{};
}

// Bakes the parts into one new mesh, leaving the sources alone. A negative sub-mesh number counts
// as 0, and a part without a mesh is skipped. All of a part's indices go to the part's own
// sub-mesh number, whatever sub-meshes its source has.
std::shared_ptr<Mesh> Mesh::Combine(const std::vector<Part>& parts) {
    auto out = std::make_shared<Mesh>();
    out->name = "Combined";
    int lastSub = 0;
    for (const Part& part : parts) {
        lastSub = std::max(lastSub, std::max(0, part.subMesh));
    }
    // Each sub-mesh's triangles in one run, in part order within it.
    for (int sub = 0; sub <= lastSub; ++sub) {
        const uint32_t first = static_cast<uint32_t>(out->indices.size());
        for (const Part& part : parts) {
            if (part.mesh && std::max(0, part.subMesh) == sub) {
                out->Append(*part.mesh, part.transform);
            }
        }
        // With everything in sub-mesh 0 the list stays empty, which subMesh reads as the whole
        // mesh. Otherwise unused numbers still get an entry, so positions match slot numbers:
        // parts in 0 and 2 give three entries, the middle one with count 0.
        if (lastSub > 0) {
            out->subMeshes.push_back({first, static_cast<uint32_t>(out->indices.size()) - first});
        }
    }
    return out;
}

// Adds m's geometry after the existing vertices, moved by transform. m must be a different mesh,
// because the loop runs to the end of m's vertices while adding to this one's. Sub-mesh lists are
// left to the caller; Combine builds them around these calls.
void Mesh::Append(const Mesh& m, const Matrix4& transform) {
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    // The inverse transpose keeps normals square to their surface under uneven scale. Scaling x by
    // 2 turns the direction (1, 1, 0) into (0.5, 1, 0) before it is normalized, not into (2, 1,
    // 0).
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        vertices.push_back(Vector3(transform * Vector4(m.vertices[i], 1)));
        // Missing normals become straight up and missing uv become zero, so the arrays stay equal
        // in length and later indices stay valid.
        normals.push_back(i < m.normals.size() ? glm::normalize(normalMatrix * m.normals[i])
                                               : Vector3(0, 1, 0));
        uv.push_back(i < m.uv.size() ? m.uv[i] : Vector2(0));
    }
    // A mirrored part keeps its faces outward.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0;
    // A negative determinant reverses the winding, so the last two indices are swapped back: under
    // scale (-1, 1, 1), triangle 0, 1, 2 is stored as base + 0, base + 2, base + 1. One or two
    // leftover indices at the end are dropped.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        indices.push_back(base + m.indices[i]);
        indices.push_back(base + m.indices[mirrored ? i + 2 : i + 1]);
        indices.push_back(base + m.indices[mirrored ? i + 1 : i + 2]);
    }
    MarkChanged();
}

MeshBounds Mesh::bounds() const {
    MeshBounds b;
    if (vertices.empty()) {
        return b;
    }
    // Starting from a real vertex instead of zero keeps the box from stretching to the origin. The
    // walk covers all vertices on each call, so a caller that asks often should keep the result.
    b.min = b.max = vertices[0];
    for (const Vector3& v : vertices) {
        b.min = glm::min(b.min, v);
        b.max = glm::max(b.max, v);
    }
    return b;
}

// ---- textures -------------------------------------------------------------------------------

namespace {
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}
}  // namespace

// Sizes below 1 are raised to 1, so there is at least one pixel and the clamps in GetPixel have a
// valid range. Pixels start at zero: 3 by 2 with four channels is 24 bytes.
Texture2D::Texture2D(int width, int height, Format format)
    : width_(std::max(1, width)), height_(std::max(1, height)), format_(format) {
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) *
                       static_cast<size_t>(channels()),
                   0);
}

Texture2D::~Texture2D() {
    if (render::Hooks().releaseTexture) {
        render::Hooks().releaseTexture(this);
    }
}

// Coordinates outside the image read the nearest edge pixel, whereas SetPixel ignores them. A
// format without alpha reads as fully opaque.
Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
        static_cast<size_t>(channels());
    Color c{pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, 1};
    if (channels() == 4) {
        c.a = pixels_[i + 3] / 255.0f;
    }
    return c;
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
        static_cast<size_t>(channels());
    pixels_[i] = ToByte(c.r);
    pixels_[i + 1] = ToByte(c.g);
    pixels_[i + 2] = ToByte(c.b);
    if (channels() == 4) {
        pixels_[i + 3] = ToByte(c.a);
    }
}

// The hook is asked first, even with no active target, and a true result means that it did the
// copy. Otherwise the pixels come from the active target's CPU copy; without one, this texture
// stays as it was.
void Texture2D::ReadPixels(int x, int y, int w, int h, int destX, int destY) {
    if (render::Hooks().readPixels &&
        render::Hooks().readPixels(RenderTexture::active, x, y, w, h, *this, destX, destY)) {
        return;
    }
    RenderTexture* src = RenderTexture::active;
    if (!src || src->cpuPixels().empty()) {
        return;
    }
    const std::vector<uint8_t>& from = src->cpuPixels();
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const int sx = x + col, sy = y + row;
            // Source pixels outside the target are skipped, not clamped, and the rest keep their
            // offset: with x = -1, column 0 is left alone and column 1 takes source pixel 0.
            if (sx < 0 || sy < 0 || sx >= src->width() || sy >= src->height()) {
                continue;
            }
            const size_t si = (static_cast<size_t>(sy) * static_cast<size_t>(src->width()) +
                               static_cast<size_t>(sx)) *
                              3;
            SetPixel(destX + col, destY + row,
                     {from[si] / 255.0f, from[si + 1] / 255.0f, from[si + 2] / 255.0f, 1});
        }
    }
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> out;
    // PNG rows run from the top; ours from the bottom.
    const int stride = width_ * channels();
    // Starts at the last stored row and steps back by a negative stride. For 2 by 3 pixels in
    // three channels the stride is 6, and the rows are read at offsets 12, 6 and 0. The writer may
    // hand over its output in pieces, so the callback appends.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            const auto* p = static_cast<const uint8_t*>(data);
            bytes->insert(bytes->end(), p, p + size);
        },
        &out, width_, height_, channels(),
        pixels_.data() + static_cast<size_t>(stride) * static_cast<size_t>(height_ - 1), -stride);
    return out;
}

// Returns null and fills error on failure; on success error is not touched. Grey images are
// widened to RGB or RGBA, so the texture has three or four channels.
std::shared_ptr<Texture2D> Texture2D::LoadFile(const std::string& path, std::string& error) {
    int w = 0, h = 0, n = 0;
    // The flip is a process-wide switch in the image reader: set it for this read only, so
    // other readers (tools, tests) still get rows from the top.
    stbi_set_flip_vertically_on_load(1);
    // The final 0 keeps the file's own channel count, which n receives: 1 grey, 2 grey with alpha,
    // 3 RGB, 4 RGBA.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 0);
    // Reset before the result is tested, so that the failure path restores the switch as well.
    stbi_set_flip_vertically_on_load(0);
    if (!data) {
        error = "cannot read image " + path + ": " + stbi_failure_reason();
        return nullptr;
    }
    const bool alpha = n == 4 || n == 2;
    auto tex = std::make_shared<Texture2D>(w, h, alpha ? Format::RGBA32 : Format::RGB24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p =
                data + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                           static_cast<size_t>(n);
            Color c;
            if (n <= 2) {
                c = {p[0] / 255.0f, p[0] / 255.0f, p[0] / 255.0f, n == 2 ? p[1] / 255.0f : 1.0f};
            } else {
                c = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, n == 4 ? p[3] / 255.0f : 1.0f};
            }
            tex->SetPixel(x, y, c);
        }
    }
    stbi_image_free(data);
    return tex;
}

// One opaque white pixel, made on first use and shared from then on, so it must not be drawn on.
std::shared_ptr<Texture2D> Texture2D::White() {
    static std::shared_ptr<Texture2D> white = [] {
        auto t = std::make_shared<Texture2D>(1, 1, Format::RGBA32);
        t->SetPixel(0, 0, {1, 1, 1, 1});
        return t;
    }();
    return white;
}

RenderTexture* RenderTexture::active = nullptr;

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(1, width)), height_(std::max(1, height)), depthBits_(depthBits) {}

RenderTexture::~RenderTexture() {
    // active does not own its target. Clearing it here keeps ReadPixels from following a pointer
    // to a destroyed one.
    if (active == this) {
        active = nullptr;
    }
    if (render::Hooks().releaseTarget) {
        render::Hooks().releaseTarget(this);
    }
}

// ---- sprites --------------------------------------------------------------------------------

namespace {
std::map<std::string, std::shared_ptr<Sprite>>& SpriteRegistry() {
    static std::map<std::string, std::shared_ptr<Sprite>> r;
    return r;
}
std::string& ContentFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Vector4 rect,
                                       Vector2 pivot, float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->rect = rect;
    s->pivot = pivot;
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
}

// The sprite takes the registered name, replacing its old one, so that the name written by the
// content form finds it again. Under two names, it carries the last. A null sprite is stored too,
// and then hides an image file of that name.
void Sprite::Register(const std::string& name, std::shared_ptr<Sprite> sprite) {
    if (sprite) {
        sprite->name = name;
    }
    SpriteRegistry()[name] = std::move(sprite);
}

std::shared_ptr<Sprite> Sprite::Find(const std::string& name) {
    if (auto it = SpriteRegistry().find(name); it != SpriteRegistry().end()) {
        return it->second;
    }
    // Reached only by names that are not registered. Without a content folder there is nowhere to
    // look, and a name with two dots in a row anywhere, even a..b.png, is not looked up on disk.
    if (ContentFolder().empty() || name.find("..") != std::string::npos) {
        return nullptr;
    }
    const std::filesystem::path path = std::filesystem::path(ContentFolder()) / name;
    std::string error;
    // The reader's message is dropped here; callers report the name instead. A failure is not
    // remembered, so the next Find tries the file again.
    auto tex = Texture2D::LoadFile(path.string(), error);
    if (!tex) {
        return nullptr;
    }
    auto sprite =
        Create(tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())});
    // Registering the result means the file is read once, and later lookups share one sprite and
    // texture.
    Register(name, sprite);
    return sprite;
}

// Affects only names not yet registered: sprites loaded from an earlier folder go on being found.
void Sprite::SetContentFolder(std::string folder) {
    ContentFolder() = std::move(folder);
}

// ---- materials ------------------------------------------------------------------------------

namespace {
std::map<std::string, MaterialPtr>& MaterialRegistry() {
    static std::map<std::string, MaterialPtr> r;
    return r;
}
}  // namespace

Material::Material() : Material(Color{1, 1, 1, 1}) {}

Material::Material(Color c, std::string n) : name(std::move(n)) {
    SetColor("_Color", c);
}

// The copy is not registered, so the content form writes it out by its fields and not by name.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>();
    m->BecomeCopyOf(*this);
    return m;
}

// Takes over all of the source's members, then marks the name once: "Wood" becomes "Wood
// (Instance)", and a copy of that keeps the same name. An unnamed material stays unnamed.
void Material::BecomeCopyOf(const Material& source) {
    *this = source;
    if (!name.empty() && !name.ends_with(" (Instance)")) {
        name += " (Instance)";
    }
}

// Only alpha is limited to 0 to 1; red, green and blue may be brighter than 1. An existing
// property is overwritten in place, so each name occurs once in the list.
void Material::SetColor(std::string_view property, const Color& c) {
    Color v = c;
    v.a = Clamp01(v.a);
    for (Property& p : colors_) {
        if (p.name == property) {
            p.value = v;
            return;
        }
    }
    colors_.push_back({std::string(property), v});
}

// An absent property reads as transparent black, which is also a possible stored colour;
// HasProperty tells the two apart.
Color Material::GetColor(std::string_view property) const {
    for (const Property& p : colors_) {
        if (p.name == property) {
            return p.value;
        }
    }
    return Color{0, 0, 0, 0};
}

bool Material::HasProperty(std::string_view property) const {
    return std::any_of(colors_.begin(), colors_.end(),
                       [&](const Property& p) { return p.name == property; });
}

// Unlike a sprite, a material that already has a name keeps it. If that differs from the
// registered name, Find knows the material only by the latter, and the content form does not save
// it as a name.
void Material::Register(const std::string& name, std::shared_ptr<Material> material) {
    if (material && material->name.empty()) {
        material->name = name;
    }
    MaterialRegistry()[name] = std::move(material);
}

std::shared_ptr<Material> Material::Find(const std::string& name) {
    auto it = MaterialRegistry().find(name);
    return it == MaterialRegistry().end() ? nullptr : it->second;
}

// ---- layers, quality, screen ----------------------------------------------------------------

LayerMask LayerMask::Of(std::initializer_list<std::string_view> names) {
    LayerMask m{0};
    for (std::string_view n : names) {
        const int layer = Scene::NameToLayer(n);
        // Unknown names are skipped without an error, unlike in the content form below. Layers 3
        // and 5 give 8 | 32 = 40.
        if (layer >= 0) {
            m.value |= 1u << layer;
        }
    }
    return m;
}

Color RenderSettings::ambientSky{0.62f, 0.68f, 0.78f, 1};
Color RenderSettings::ambientGround{0.42f, 0.38f, 0.36f, 1};

namespace {
int gQuality = QualitySettings::kDefaultLevel;
// While this is false, SetQualityLevel changes the level for this run only.
bool gKeepQuality = false;
int gScreenWidth = 540;
int gScreenHeight = 960;
}  // namespace

// A level is a position in this list, and its length is the limit for the clamps below. The lowest
// must stay first, since shadowsEnabled treats level 0 as the one without shadows.
const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> n{"Low", "Medium", "High"};
    return n;
}
int QualitySettings::GetQualityLevel() {
    return gQuality;
}
// The second argument has no effect. The level is clamped before it is stored, so the store
// receives the level actually in use.
void QualitySettings::SetQualityLevel(int level, bool) {
    gQuality = std::clamp(level, 0, static_cast<int>(names().size()) - 1);
    if (gKeepQuality) {
        SettingsStore::EngineInstance().SetInt(kStoreKey, gQuality);
    }
}
void QualitySettings::KeepAcrossStarts(bool keep) {
    gKeepQuality = keep;
    if (!keep) {
        return;
    }
    // A level stored by a build with more levels, or typed into the file by hand, is brought
    // into the levels this build has; a value of another type is not a level.
    const SettingsStore& store = SettingsStore::EngineInstance();
    // INT_MIN stands for "nothing stored", which leaves the current level alone. It cannot be
    // confused with a plausible bad value: a stored -1 becomes 0 and a stored 7 becomes 2.
    constexpr int kNone = INT_MIN;
    if (const int stored = store.GetInt(kStoreKey, kNone); stored != kNone) {
        gQuality = std::clamp(stored, 0, static_cast<int>(names().size()) - 1);
    }
}
bool QualitySettings::shadowsEnabled() {
    return gQuality > 0;
}
int QualitySettings::shadowMapSize() {
    return 1024;
}

int Screen::width() {
    return gScreenWidth;
}
int Screen::height() {
    return gScreenHeight;
}
// Neither side can become 0, so a ratio of width to height always has a usable divisor.
void Screen::SetSize(int width, int height) {
    gScreenWidth = std::max(1, width);
    gScreenHeight = std::max(1, height);
}

// ---- content forms --------------------------------------------------------------------------

Json FieldTraits<MaterialPtr>::Save(const MaterialPtr& m) {
    if (!m) {
        return nullptr;
    }
    // Comparing the object, not just the name, makes sure the saved name leads back to this very
    // material. A clone, or a material whose name now belongs to another, is written by its
    // fields.
    if (!m->name.empty() && Material::Find(m->name) == m) {
        return m->name;
    }
    Json o = Json::object();
    o["color"] = FieldTraits<Color>::Save(m->color());
    o["mode"] = FieldTraits<RenderingMode>::Save(m->mode);
    o["lit"] = m->lit;
    return o;
}

// Accepts null, a registered name or an object of fields. Each failing level puts its key in front
// of err, so the final message reads as a path such as ".color: ...".
bool FieldTraits<MaterialPtr>::Load(MaterialPtr& out, const Json& j, LoadContext& ctx,
                                    std::string& err) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (j.is_string()) {
        out = Material::Find(j.get<std::string>());
        if (!out) {
            err = "no material named " + j.dump();
            return false;
        }
        return true;
    }
    if (!j.is_object()) {
        return detail::TypeError(err, "a material name or {\"color\": ...}", j);
    }
    // Filled separately and given to out only at the end, so a bad field in an object leaves the
    // old material in place. Keys left out keep the defaults of a new material.
    auto m = std::make_shared<Material>();
    for (const auto& [key, value] : j.items()) {
        Color c;
        if (key == "color") {
            if (!FieldTraits<Color>::Load(c, value, ctx, err)) {
                err = ".color: " + err;
                return false;
            }
            m->setColor(c);
        } else if (key == "mode") {
            if (!FieldTraits<RenderingMode>::Load(m->mode, value, ctx, err)) {
                err = ".mode: " + err;
                return false;
            }
        } else if (key == "lit") {
            if (!FieldTraits<bool>::Load(m->lit, value, ctx, err)) {
                err = ".lit: " + err;
                return false;
            }
        } else if (key == "name") {
            // This only labels the material; it does not register it.
            if (!FieldTraits<std::string>::Load(m->name, value, ctx, err)) {
                return false;
            }
        } else if (key == "texture") {
            std::string name;
            if (!FieldTraits<std::string>::Load(name, value, ctx, err)) {
                return false;
            }
            // The name may be a registered sprite or an image in the content folder. Only the
            // sprite's texture is used, not its rect.
            auto sprite = Sprite::Find(name);
            if (!sprite) {
                err = ".texture: no image " + value.dump();
                return false;
            }
            m->mainTexture = sprite->texture;
        } else {
            err = "." + key + ": a material has no field " + key;
            return false;
        }
    }
    out = m;
    return true;
}

Json FieldTraits<MeshPtr>::Save(const MeshPtr& m) {
    if (!m) {
        return nullptr;
    }
    return m->name;
}

namespace {
bool LoadPrimitive(PrimitiveType& type, const Json& j, LoadContext& ctx, std::string& err) {
    return FieldTraits<PrimitiveType>::Load(type, j, ctx, err);
}
}  // namespace

// A string gives the shared primitive, while an object with parts gives a newly merged mesh on
// each load. An empty parts list is accepted and gives a mesh without vertices.
bool FieldTraits<MeshPtr>::Load(MeshPtr& out, const Json& j, LoadContext& ctx, std::string& err) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (j.is_string()) {
        PrimitiveType type{};
        if (!LoadPrimitive(type, j, ctx, err)) {
            return false;
        }
        out = Mesh::Primitive(type);
        return true;
    }
    // The order matters: the key is looked up only once j is known to be an object that contains
    // it, because indexing a const value cannot add a missing key.
    if (!j.is_object() || !j.contains("parts") || !j["parts"].is_array()) {
        return detail::TypeError(err, "a primitive name or {\"parts\": [...]}", j);
    }
    std::vector<Mesh::Part> parts;
    for (size_t i = 0; i < j["parts"].size(); ++i) {
        const Json& p = j["parts"][i];
        const std::string at = ".parts[" + std::to_string(i) + "]";
        if (!p.is_object() || !p.contains("primitive")) {
            err = at + ": expected {\"primitive\": ..., \"position\": ...}";
            return false;
        }
        PrimitiveType type{};
        Vector3 pos(0), scale(1);
        Quaternion rot = IdentityRotation();
        int slot = 0;
        // The slot becomes the part's sub-mesh number. Combine makes an entry for each number up
        // to the highest, so the limit of 31 keeps a mesh to at most 32 sub-meshes.
        if (p.contains("slot")) {
            if (!p["slot"].is_number_integer() || p["slot"].get<int>() < 0 ||
                p["slot"].get<int>() > 31) {
                err = at + ".slot: expected a material slot from 0 to 31";
                return false;
            }
            slot = p["slot"].get<int>();
        }
        // Stops at the first field that fails, leaving that field's message in err for the prefix
        // below. Absent fields keep the values set above: no move, no turn, scale 1.
        if (!LoadPrimitive(type, p["primitive"], ctx, err) ||
            (p.contains("position") && !FieldTraits<Vector3>::Load(pos, p["position"], ctx, err)) ||
            (p.contains("rotation") &&
             !FieldTraits<Quaternion>::Load(rot, p["rotation"], ctx, err)) ||
            (p.contains("scale") && !FieldTraits<Vector3>::Load(scale, p["scale"], ctx, err))) {
            err = at + ": " + err;
            return false;
        }
        // Applied right to left: scale, then rotate, then move. With scale 2, no rotation and
        // position (1, 0, 0), the point (0.5, 0, 0) ends at (2, 0, 0).
        const Matrix4 m =
            glm::translate(Matrix4(1), pos) * glm::mat4_cast(rot) * glm::scale(Matrix4(1), scale);
        parts.push_back({Mesh::Primitive(type), m, slot});
    }
    out = Mesh::Combine(parts);
    return true;
}

Json FieldTraits<SpritePtr>::Save(const SpritePtr& s) {
    if (!s) {
        return nullptr;
    }
    return s->name;
}

bool FieldTraits<SpritePtr>::Load(SpritePtr& out, const Json& j, LoadContext&, std::string& err) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_string()) {
        return detail::TypeError(err, "a sprite name or null", j);
    }
    // May read an image from disk the first time a name is used. On failure out has already become
    // null.
    out = Sprite::Find(j.get<std::string>());
    if (!out) {
        err = "no sprite or image named " + j.dump();
        return false;
    }
    return true;
}

Json FieldTraits<LayerMask>::Save(const LayerMask& m) {
    // A full mask gets its own word, so it does not depend on which layers have names. An empty
    // mask is saved as an empty list, which loads back as 0.
    if (m.value == 0xffffffffu) {
        return "Everything";
    }
    Json a = Json::array();
    for (int i = 0; i < 32; ++i) {
        if (m.Contains(i)) {
            const std::string name = Scene::LayerToName(i);
            // A layer in the mask without a name is written as its number, so no bit is lost.
            a.push_back(name.empty() ? Json(i) : Json(name));
        }
    }
    return a;
}

bool FieldTraits<LayerMask>::Load(LayerMask& out, const Json& j, LoadContext&, std::string& err) {
    if (j.is_string() && j.get<std::string>() == "Everything") {
        out.value = 0xffffffffu;
        return true;
    }
    if (j.is_string() && j.get<std::string>() == "Nothing") {
        out.value = 0;
        return true;
    }
    // A bare number is the mask itself, but a number inside a list is a layer: 5 selects layers 0
    // and 2, while [5] selects layer 5 alone.
    if (j.is_number_integer()) {
        out.value = j.get<uint32_t>();
        return true;
    }
    if (!j.is_array()) {
        return detail::TypeError(err, "a list of layer names, \"Everything\" or \"Nothing\"", j);
    }
    uint32_t v = 0;
    for (const Json& item : j) {
        // An item that is neither text nor a whole number leaves this at -1 and so ends in the
        // same error as an unknown name. The range check also keeps the shift below 32.
        int layer = -1;
        if (item.is_string()) {
            layer = Scene::NameToLayer(item.get<std::string>());
        } else if (item.is_number_integer()) {
            layer = item.get<int>();
        }
        if (layer < 0 || layer >= 32) {
            err = "unknown layer " + item.dump();
            return false;
        }
        v |= 1u << layer;
    }
    // Assigned only after the whole list is accepted, so an unknown layer leaves the old mask
    // unchanged.
    out.value = v;
    return true;
}

}  // namespace vm
