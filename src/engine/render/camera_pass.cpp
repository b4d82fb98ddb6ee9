// One camera's picture: meshes merged by shader and texture, shadow map, sky, text, canvases.

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/packing.hpp>
#include "engine/gfx/overlay.h"

#include "engine/render/backend.h"
#include "engine/render/shaders.h"
#include "engine/render/world_batch.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace vm {

using namespace render;

namespace {

// Opaque draws by shader, then texture: each pair is one run of the merged geometry.
bool StateLess(const DrawItem& a, const DrawItem& b) {
    if (a.variant != b.variant) {
        return a.variant < b.variant;
    }
    return std::less<const Texture2D*>()(a.material->mainTexture.get(),
                                         b.material->mainTexture.get());
}

// Uploads `bytes` into `buffer` (bound to `target`), growing its store only when it must (to
// a quarter more than is needed): a new size every frame would be a new allocation in the
// driver, and a store far larger than the frames need is memory held for nothing.
void Stream(GLenum target, GLuint buffer, const void* data, size_t bytes, size_t& capacity) {
    if (bytes == 0) {
        return;
    }
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        capacity = std::max<size_t>(bytes + bytes / 4, 64 * 1024);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void* IndexOffset(uint32_t firstIndex) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(firstIndex) * sizeof(uint32_t));
}

}  // namespace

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
    BuildDraws(lightViewProj, light.shadows ? &fit : nullptr, light.toLight);
    UploadWorld();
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
        const MeshInfo& info = InfoOf(*mf->mesh);
        const MeshBounds& b = info.bounds;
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
        for (size_t sub = 0; sub < info.ranges.size(); ++sub) {
            const MeshInfo::Range& range = info.ranges[sub];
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
            DrawItem item{mf->mesh.get(),
                          &range,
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

void RenderSystem::Backend::BuildDraws(const Matrix4& lightViewProj, const ShadowFit* fit,
                                       const Vector3& toLight) {
    worldVertices.clear();
    casterVertices.clear();
    worldIndices.clear();
    opaqueDraws.clear();
    transparentDraws.clear();
    casterDraw = {};
    // Consecutive items with the same shader and texture join one run; the triangles of a run
    // are drawn in the items' order.
    auto merge = [this](const std::vector<DrawItem>& items, std::vector<WorldDraw>& out) {
        for (const DrawItem& d : items) {
            const Texture2D* texture = d.material->mainTexture.get();
            if (out.empty() || out.back().variant != d.variant || out.back().texture != texture) {
                out.push_back({d.variant, texture, static_cast<uint32_t>(worldIndices.size()), 0});
            }
            AppendLit(d);
            out.back().count = static_cast<uint32_t>(worldIndices.size()) - out.back().firstIndex;
        }
    };
    // Opaque meshes by shader and texture, and within those front to back (the order they
    // come in), so that hidden fragments still mostly fail the depth test first.
    std::stable_sort(opaque.begin(), opaque.end(), StateLess);
    // Room for what the camera sees, with a quarter to spare, rather than the doubling a vector
    // grows by: the frame's geometry is most of the renderer's memory.
    size_t vertices = 0, indices = 0;
    for (const auto* list : {&opaque, &transparent}) {
        for (const DrawItem& d : *list) {
            vertices += d.range->vertexCount;
            indices += d.range->count;
        }
    }
    if (vertices > worldVertices.capacity()) {
        worldVertices.reserve(vertices + vertices / 4);
    }
    if (indices > worldIndices.capacity()) {
        worldIndices.reserve(indices + indices / 4);
    }
    merge(opaque, opaqueDraws);
    // Transparent ones keep their back-to-front order; only neighbours join.
    merge(transparent, transparentDraws);
    if (!fit) {
        return;
    }
    // Casters: only those whose shadow reaches what the camera sees. How far a shadow can
    // reach away from the light: down to the lowest receiver (a light nearly level with the
    // ground throws shadows too long to bound).
    const auto lightPlanes = FrustumPlanes(lightViewProj);
    const float slope = toLight.y;
    casterDraw.firstIndex = static_cast<uint32_t>(worldIndices.size());
    int kept = 0;
    for (const DrawItem& d : casters) {
        const float reach = slope > 0.05f && !receivers.empty()
                                ? std::max(0.0f, (d.centre.y + d.radius - receivers.lo) / slope)
                                : 1e4f;
        if (SphereVisible(lightPlanes, d.centre, d.radius) &&
            CastsIntoView(*fit, toLight, d.centre, d.radius, reach)) {
            // The depth pass needs neither colour nor facing: every caster joins one draw.
            AppendCaster(d);
            ++kept;
        }
    }
    casterDraw.count = static_cast<uint32_t>(worldIndices.size()) - casterDraw.firstIndex;
    stats.shadowCasters += kept;
}

void RenderSystem::Backend::AppendLit(const DrawItem& d) {
    const Mesh& m = *d.mesh;
    const MeshInfo::Range& r = *d.range;
    const Matrix4& model = d.model;
    // The cofactor matrix is the inverse transpose up to its determinant, whose sign keeps
    // mirrored normals outward.
    const glm::mat3 m3(model);
    const glm::mat3 cof(glm::cross(m3[1], m3[2]), glm::cross(m3[2], m3[0]),
                        glm::cross(m3[0], m3[1]));
    const float sign = glm::dot(m3[0], cof[0]) < 0 ? -1.0f : 1.0f;
    const Color c = d.material->color();
    const uint64_t colour = glm::packHalf4x16(Vector4(c.r, c.g, c.b, c.a));
    const auto base = static_cast<uint32_t>(worldVertices.size());
    worldVertices.resize(base + r.vertexCount);
    WorldVertex* out = worldVertices.data() + base;
    for (uint32_t i = 0; i < r.vertexCount; ++i) {
        const uint32_t v = r.vertexFirst + i;
        out[i].position = Vector3(model * Vector4(m.vertices[v], 1));
        const Vector3 n = cof * (v < m.normals.size() ? m.normals[v] : Vector3(0, 1, 0));
        const float length = glm::length(n);
        out[i].normal = glm::packSnorm3x10_1x2(Vector4(length > 0 ? n * (sign / length) : n, 0));
        out[i].uv = glm::packHalf2x16(v < m.uv.size() ? m.uv[v] : Vector2(0));
        out[i].color = colour;
    }
    // The view flips handedness, so the lit passes take clockwise faces as the front; a
    // mirrored model flips once more, so its triangles are turned here.
    const size_t at = worldIndices.size();
    worldIndices.resize(at + r.count);
    uint32_t* idx = worldIndices.data() + at;
    const uint32_t* src = m.indices.data() + r.first;
    const uint32_t shift = base - r.vertexFirst;
    const int second = d.mirrored ? 2 : 1, third = d.mirrored ? 1 : 2;
    for (uint32_t k = 0; k < r.count; k += 3) {
        idx[k] = src[k] + shift;
        idx[k + 1] = src[k + second] + shift;
        idx[k + 2] = src[k + third] + shift;
    }
}

void RenderSystem::Backend::AppendCaster(const DrawItem& d) {
    const Mesh& m = *d.mesh;
    const MeshInfo::Range& r = *d.range;
    const auto base = static_cast<uint32_t>(casterVertices.size());
    casterVertices.resize(base + r.vertexCount);
    Vector3* out = casterVertices.data() + base;
    for (uint32_t i = 0; i < r.vertexCount; ++i) {
        out[i] = Vector3(d.model * Vector4(m.vertices[r.vertexFirst + i], 1));
    }
    const size_t at = worldIndices.size();
    worldIndices.resize(at + r.count);
    uint32_t* idx = worldIndices.data() + at;
    const uint32_t* src = m.indices.data() + r.first;
    const uint32_t shift = base - r.vertexFirst;
    for (uint32_t k = 0; k < r.count; ++k) {
        idx[k] = src[k] + shift;
    }
}

void RenderSystem::Backend::UploadWorld() {
    Stream(GL_ARRAY_BUFFER, worldVbo, worldVertices.data(),
           worldVertices.size() * sizeof(WorldVertex), worldCapacity);
    Stream(GL_ARRAY_BUFFER, casterVbo, casterVertices.data(),
           casterVertices.size() * sizeof(Vector3), casterCapacity);
    // The index buffer is the element buffer of both arrays; it is bound through one of them.
    glBindVertexArray(worldVao);
    Stream(GL_ELEMENT_ARRAY_BUFFER, indexBuffer, worldIndices.data(),
           worldIndices.size() * sizeof(uint32_t), indexCapacity);
    glBindVertexArray(0);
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
    if (casterDraw.count == 0) {
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depth);
    boundLit = nullptr;
    glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, &fit.viewProj[0][0]);
    glBindVertexArray(casterVao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(casterDraw.count), GL_UNSIGNED_INT,
                   IndexOffset(casterDraw.firstIndex));
    ++stats.drawCalls;
    glBindVertexArray(0);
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
    glFrontFace(GL_CW);
    for (const WorldDraw& d : opaqueDraws) {
        DrawLit(d);
    }
    // The sky after the opaque meshes, behind everything: it shades only the pixels they left.
    if (cam.clearFlags == CameraClearFlags::Sky) {
        DrawSky(cam, viewProj);
    }
    if (!transparentDraws.empty()) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glFrontFace(GL_CW);
        for (const WorldDraw& d : transparentDraws) {
            DrawLit(d);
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

void RenderSystem::Backend::DrawLit(const WorldDraw& d) {
    UseLit(d.variant);
    if (d.texture) {
        glBindTexture(GL_TEXTURE_2D, TextureOf(*d.texture));
    }
    glBindVertexArray(worldVao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                   IndexOffset(d.firstIndex));
    ++stats.drawCalls;
}

}  // namespace vm
