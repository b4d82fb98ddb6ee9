// One camera's picture, pass by pass: what it sees, the shadow map from the one directional
// light, the clear, opaque meshes, the sky, transparent meshes back to front, trails and 3D
// text, and the canvases it draws.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gfx/overlay.h"
#include "engine/render/backend.h"
#include "engine/render/shaders.h"
#include "engine/render/world_batch.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace vm {

using namespace render;

namespace {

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

}  // namespace vm
