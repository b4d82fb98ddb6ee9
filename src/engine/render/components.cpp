// The rendering components as data: reflection tables, material instances, camera math, trails.

#include <algorithm>
#include <cmath>

#include "platform/rendering.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(Renderer) {
    b.Field("enabled", &Self::enabled);
    b.Field("castShadows", &Self::castShadows);
    b.Field("receiveShadows", &Self::receiveShadows);
    b.Field("materials", &Self::sharedMaterials);
}

VM_REFLECT(MeshFilter) {
    b.Field("mesh", &Self::mesh);
}

VM_REFLECT(MeshRenderer) {}

VM_REFLECT(Camera) {
    b.Field("fieldOfView", &Self::fieldOfView);
    b.Field("nearClipPlane", &Self::nearClipPlane);
    b.Field("farClipPlane", &Self::farClipPlane);
    b.Field("orthographic", &Self::orthographic);
    b.Field("orthographicSize", &Self::orthographicSize);
    b.Field("clearFlags", &Self::clearFlags);
    b.Field("backgroundColor", &Self::backgroundColor);
    b.Field("skyTopColor", &Self::skyTopColor);
    b.Field("skyHorizonColor", &Self::skyHorizonColor);
    b.Field("cullingMask", &Self::cullingMask);
    b.Field("depth", &Self::depth);
    b.Field("rect", &Self::rect);
    b.Operation("Render", &Self::Render);
}

VM_REFLECT(Light) {
    b.Field("type", &Self::lightType);
    b.Field("color", &Self::color);
    b.Field("intensity", &Self::intensity);
    b.Field("shadows", &Self::shadows);
    b.Field("shadowStrength", &Self::shadowStrength);
    b.Field("shadowDistance", &Self::shadowDistance);
}

VM_REFLECT(TrailRenderer) {
    b.Field("time", &Self::time);
    b.Field("startWidth", &Self::startWidth);
    b.Field("endWidth", &Self::endWidth);
    b.Field("startColor", &Self::startColor);
    b.Field("endColor", &Self::endColor);
    b.Field("minVertexDistance", &Self::minVertexDistance);
    b.Field("emitting", &Self::emitting);
    b.Operation("Clear", &Self::Clear);
}

VM_REFLECT(TextMesh) {
    b.Field("text", &Self::text);
    b.Field("fontSize", &Self::fontSize);
    b.Field("characterSize", &Self::characterSize);
    b.Field("anchor", &Self::anchor);
    b.Field("color", &Self::color);
    b.Field("bold", &Self::bold);
    b.Field("outlineColor", &Self::outlineColor);
    b.Field("outlineWidth", &Self::outlineWidth);
}

// ---- renderer -------------------------------------------------------------------------------

namespace {
// Replaces every slot still shared with a copy of its own, once.
void OwnMaterials(std::vector<MaterialPtr>& slots, std::vector<bool>& owned) {
    if (owned.size() != slots.size()) {
        owned.resize(slots.size(), false);
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!owned[i]) {
            slots[i] = slots[i] ? slots[i]->Clone() : std::make_shared<Material>();
            owned[i] = true;
        }
    }
}
}  // namespace

MaterialPtr Renderer::material() {
    if (sharedMaterials.empty()) {
        sharedMaterials.push_back(std::make_shared<Material>());
        owned_.assign(1, true);
        return sharedMaterials[0];
    }
    // Fades ask for the material every frame: the copies are made on the first call only, and
    // no list is built for the answer.
    OwnMaterials(sharedMaterials, owned_);
    return sharedMaterials[0];
}

std::vector<MaterialPtr> Renderer::materials() {
    OwnMaterials(sharedMaterials, owned_);
    return sharedMaterials;
}

void Renderer::setMaterials(std::vector<MaterialPtr> m) {
    sharedMaterials = std::move(m);
    owned_.assign(sharedMaterials.size(), false);
}

void Renderer::setMaterial(MaterialPtr m) {
    if (sharedMaterials.empty()) {
        sharedMaterials.resize(1);
    }
    sharedMaterials[0] = std::move(m);
    owned_.resize(sharedMaterials.size(), false);
    owned_[0] = false;
}

Renderer& Renderer::operator=(const Renderer& other) {
    Component::operator=(other);
    enabled = other.enabled;
    castShadows = other.castShadows;
    receiveShadows = other.receiveShadows;
    // A slot past the end of owned_ is shared: renderers never asked for a material of their
    // own keep an empty list.
    const size_t n = other.sharedMaterials.size();
    const size_t kept = std::min(n, sharedMaterials.size());
    for (size_t i = 0; i < kept; ++i) {
        const bool own = i < owned_.size() && owned_[i];
        if (own && sharedMaterials[i] && other.sharedMaterials[i]) {
            sharedMaterials[i]->BecomeCopyOf(*other.sharedMaterials[i]);
        } else {
            sharedMaterials[i] = other.sharedMaterials[i];
            if (i < owned_.size()) {
                owned_[i] = false;
            }
        }
    }
    sharedMaterials.resize(n);
    for (size_t i = kept; i < n; ++i) {
        sharedMaterials[i] = other.sharedMaterials[i];
    }
    if (owned_.size() > n) {
        owned_.resize(n);
    }
    return *this;
}

void Renderer::PrepareLike(const Component& model) {
    const auto& other = static_cast<const Renderer&>(model);
    if (std::find(other.owned_.begin(), other.owned_.end(), true) != other.owned_.end()) {
        OwnMaterials(sharedMaterials, owned_);
    }
}

bool Renderer::isVisible() const {
    return enabled && gameObject().activeInHierarchy();
}

// ---- camera ---------------------------------------------------------------------------------

Camera::PixelRect Camera::pixelRect() const {
    const int w = targetTexture ? targetTexture->width() : Screen::width();
    const int h = targetTexture ? targetTexture->height() : Screen::height();
    // Edges are rounded on their own so that two cameras sharing an edge share its pixel.
    auto edge = [](float fraction, int size) {
        return static_cast<int>(std::lround(Clamp01(fraction) * static_cast<float>(size)));
    };
    PixelRect r;
    r.x = edge(rect.x, w);
    r.y = edge(rect.y, h);
    r.width = std::max(0, edge(rect.x + rect.z, w) - r.x);
    r.height = std::max(0, edge(rect.y + rect.w, h) - r.y);
    return r;
}
float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(std::max(1, pixelHeight()));
}

Matrix4 Camera::viewMatrix() const {
    // The camera looks along its forward (+z); GL looks along -z, so flip z.
    const Transform& t = transform();
    const Matrix4 world = glm::translate(Matrix4(1), t.position()) * glm::mat4_cast(t.rotation());
    return glm::scale(Matrix4(1), Vector3(1, 1, -1)) * glm::inverse(world);
}

Matrix4 Camera::projectionMatrix() const {
    if (orthographic) {
        const float h = orthographicSize, w = h * aspect();
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(fieldOfView * kDegToRad, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector4 clip = projectionMatrix() * viewMatrix() * Vector4(world, 1);
    const Vector3 ndc = Vector3(clip) / (std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f);
    const float dist = glm::dot(world - transform().position(), transform().forward());
    const PixelRect r = pixelRect();
    return {static_cast<float>(r.x) + (ndc.x * 0.5f + 0.5f) * static_cast<float>(r.width),
            static_cast<float>(r.y) + (ndc.y * 0.5f + 0.5f) * static_cast<float>(r.height), dist};
}

Camera::Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    const Matrix4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    const PixelRect r = pixelRect();
    const float x =
        (screen.x - static_cast<float>(r.x)) / static_cast<float>(std::max(1, r.width)) * 2 - 1;
    const float y =
        (screen.y - static_cast<float>(r.y)) / static_cast<float>(std::max(1, r.height)) * 2 - 1;
    Vector4 a = inv * Vector4(x, y, -1, 1);
    Vector4 b = inv * Vector4(x, y, 1, 1);
    const Vector3 pa = Vector3(a) / a.w, pb = Vector3(b) / b.w;
    return {pa, glm::normalize(pb - pa)};
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    AllCameras(out);
    return out;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
    out.clear();
    if (!Scene::HasCurrent()) {
        return;
    }
    Scene::Current().FindObjectsOfType(out);
    std::erase_if(out, [](const Camera* c) { return !c->isActiveAndEnabled(); });
    // A handful of cameras, asked for every frame: an insertion sort keeps equal depths in
    // creation order without the temporary buffer a stable sort takes.
    for (size_t i = 1; i < out.size(); ++i) {
        Camera* c = out[i];
        size_t j = i;
        for (; j > 0 && c->depth < out[j - 1]->depth; --j) {
            out[j] = out[j - 1];
        }
        out[j] = c;
    }
}

Camera* Camera::main() {
    // Asked for by effects and the pointer every frame: the list is kept between calls.
    static std::vector<Camera*> cams;
    AllCameras(cams);
    for (Camera* c : cams) {
        if (c->CompareTag("MainCamera")) {
            return c;
        }
    }
    return cams.empty() ? nullptr : cams.front();
}

// ---- mesh renderers -------------------------------------------------------------------------

namespace {
std::vector<MeshRenderer*>& ActiveMeshRenderers() {
    static std::vector<MeshRenderer*> renderers;
    return renderers;
}
}  // namespace

MeshRenderer::~MeshRenderer() {
    HandleDeactivated();
}

void MeshRenderer::HandleActivated() {
    if (listIndex_ == kUnlisted) {
        listIndex_ = ActiveMeshRenderers().size();
        ActiveMeshRenderers().push_back(this);
    }
}

void MeshRenderer::HandleDeactivated() {
    if (listIndex_ == kUnlisted) {
        return;
    }
    // Rows of the level switch whole groups on and off: the last one takes the gap, so leaving
    // the list costs the same however long it is.
    auto& list = ActiveMeshRenderers();
    MeshRenderer* last = list.back();
    list[listIndex_] = last;
    last->listIndex_ = listIndex_;
    list.pop_back();
    listIndex_ = kUnlisted;
}

void MeshRenderer::HandleDestroyed() {
    HandleDeactivated();
}

const std::vector<MeshRenderer*>& MeshRenderer::active() {
    return ActiveMeshRenderers();
}

// ---- trails ---------------------------------------------------------------------------------

namespace {
std::vector<TrailRenderer*>& Trails() {
    static std::vector<TrailRenderer*> trails;
    return trails;
}
}  // namespace

void TrailRenderer::PrepareLike(const Component& model) {
    points_.reserve(static_cast<const TrailRenderer&>(model).points_.capacity());
}

TrailRenderer::~TrailRenderer() {
    HandleDeactivated();
}

void TrailRenderer::HandleActivated() {
    // Room for a trail of the usual length (a point a frame at most), made with the object
    // rather than in the middle of play; a refilled copy keeps it.
    if (points_.capacity() == 0) {
        points_.reserve(kUsualPoints);
    }
    if (!listed_) {
        Trails().push_back(this);
        listed_ = true;
    }
}

void TrailRenderer::HandleDeactivated() {
    if (listed_) {
        std::erase(Trails(), this);
        listed_ = false;
    }
}

void TrailRenderer::HandleDestroyed() {
    HandleDeactivated();
}

const std::vector<TrailRenderer*>& TrailRenderer::all() {
    return Trails();
}

void TrailRenderer::Step() {
    const float now = Time::time();
    std::erase_if(points_, [&](const Point& p) { return now - p.time > time; });
    if (!emitting || !gameObject().activeInHierarchy()) {
        return;
    }
    // The last point is the live head that follows the object; a new head is left behind once
    // it is far enough from the previous point.
    const Vector3 pos = transform().position();
    const Vector3 up = transform().up();
    if (points_.empty()) {
        points_.push_back({pos, up, now});
        points_.push_back({pos, up, now});
        return;
    }
    points_.back() = {pos, up, now};
    if (points_.size() < 2 ||
        glm::length(pos - points_[points_.size() - 2].position) >= minVertexDistance) {
        points_.push_back({pos, up, now});
    }
}

}  // namespace vm
