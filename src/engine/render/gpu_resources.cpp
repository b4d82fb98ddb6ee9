// The GPU copies of the plain-data assets, made on first use and released when their asset goes.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/backend.h"
#include "engine/render/gpu_hooks.h"
#include "engine/render/shaders.h"
#include "platform/log.h"

namespace vm {

using namespace render;

namespace {
// The backend the hooks below act on. Init sets it as its last step and Shutdown clears it if it
// still points at the same backend, so null means no live context and the hooks return early.
RenderSystem::Backend* gBackend = nullptr;

// No GL call is needed: InfoOf stores only a version, bounds and index ranges. The entry must
// still go, because the map is keyed by address and a later mesh at the same address could match
// the old version.
void ReleaseMesh(const Mesh* m) {
    if (!gBackend) {
        return;
    }
    gBackend->meshes.erase(m);
}

// The GL name lives in the map entry, so it has to be deleted before the entry is erased. A
// texture that was never drawn has no entry, and find does not create one.
void ReleaseTexture(const Texture2D* t) {
    if (!gBackend) {
        return;
    }
    if (auto it = gBackend->textures.find(t); it != gBackend->textures.end()) {
        glDeleteTextures(1, &it->second.tex);
        gBackend->textures.erase(it);
    }
}

}  // namespace

// EnsureTarget creates the three objects together, so a non-zero fbo stands for all of them.
// Zeroing the struct makes a second call do nothing and makes EnsureTarget build the target again.
void render::DeleteTarget(GpuTarget& t) {
    if (t.fbo) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    t = {};
}

namespace {

void ReleaseTarget(const RenderTexture* r) {
    if (!gBackend) {
        return;
    }
    if (auto it = gBackend->targets.find(r); it != gBackend->targets.end()) {
        DeleteTarget(it->second);
        gBackend->targets.erase(it);
    }
}

}  // namespace

// WebGL2 reads only RGBA from a colour buffer, so there the alpha is read and dropped.
void render::ReadRgb(int x, int y, int w, int h, uint8_t* rgb) {
    // Rows are written without padding. With GL's default alignment of 4, a 5 pixel RGB row of 15
    // bytes would take 16 and shift each row after it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
    // Negative sizes become 0 before the cast, as they would otherwise wrap to a huge size_t.
    const size_t count = static_cast<size_t>(std::max(0, w)) * static_cast<size_t>(std::max(0, h));
    std::vector<uint8_t> rgba(count * 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Pixel 2, for example, moves from bytes 8 to 10 of the RGBA data to bytes 6 to 8 of the
    // output.
    for (size_t i = 0; i < count; ++i) {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
#else
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
#endif
}

namespace {

// Copies a rectangle of a target into dest through SetPixel, which leaves the target's GL objects
// alone. A null source means the screen target. False means there is no live backend or no
// framebuffer yet.
bool ReadPixelsHook(RenderTexture* source, int x, int y, int w, int h, Texture2D& dest, int destX,
                    int destY) {
    if (!gBackend) {
        return false;
    }
    // TargetOf creates or resizes a render texture's target on demand, so the fbo test below
    // matters for the screen, which is taken as it stands.
    const GpuTarget& t = source ? gBackend->TargetOf(*source) : gBackend->screen;
    if (!t.fbo) {
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(std::max(0, w)) *
                             static_cast<size_t>(std::max(0, h)) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ReadRgb(x, y, w, h, rgb.data());
    // Row 0 is the lowest row in GL and goes to destY, so the image is not flipped. With w = 4,
    // row 1 and column 2 start at byte (4 + 2) * 3 = 18. Bytes are scaled to 0..1 and alpha is set
    // to 1.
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

// Needs window to exist. The order matters: context attributes, then the context, then making it
// current, then GL objects, and the hooks last. A false return leaves the hooks uninstalled, and a
// context that was already made stays in its field for Shutdown to delete.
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
    // epoxy gives major * 10 + minor, so 3.3 reads as 33. It asks the current context, which is
    // why this comes after SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 33) {
        error = "the GL context is older than 3.3";
        return false;
    }
#endif
    depth = Program(kDepthVS, kDepthFS);
    sky = Program(kSkyVS, kSkyFS);
    batch = Program(kBatchVS, kBatchFS);
    // Locations stay fixed once a program is linked, so one lookup here is enough. A uniform the
    // linked program does not use gives -1, which the glUniform calls ignore.
    skyInvViewProj = glGetUniformLocation(sky, "uInvViewProj");
    skyTop = glGetUniformLocation(sky, "uTop");
    skyHorizon = glGetUniformLocation(sky, "uHorizon");
    depthViewProj = glGetUniformLocation(depth, "uViewProj");
    batchMatrix = glGetUniformLocation(batch, "uMatrix");
    batchImage = glGetUniformLocation(batch, "uImage");
    batchAtlas = glGetUniformLocation(batch, "uAtlas");

    // The merged world geometry: full vertices for the lit passes, positions for the shadow
    // map, one index buffer for both.
    glGenBuffers(1, &worldVbo);
    glGenBuffers(1, &casterVbo);
    glGenBuffers(1, &indexBuffer);
    glGenVertexArrays(1, &worldVao);
    glBindVertexArray(worldVao);
    glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
    // The element buffer binding is stored in the bound vertex array, so the array must be bound
    // first. The array buffer binding is not: each glVertexAttribPointer call captures the buffer
    // bound at that moment.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    const auto worldStride = static_cast<GLsizei>(sizeof(WorldVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, worldStride,
                          reinterpret_cast<void*>(offsetof(WorldVertex, position)));
    glEnableVertexAttribArray(1);
    // The normal is packed into 32 bits, a format that requires a size of 4. Normalizing maps the
    // largest 10-bit value, 511, to 1.0.
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, worldStride,
                          reinterpret_cast<void*>(offsetof(WorldVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_HALF_FLOAT, GL_FALSE, worldStride,
                          reinterpret_cast<void*>(offsetof(WorldVertex, uv)));
    glEnableVertexAttribArray(3);
    // Half floats are not normalized, so a color may go above 1. The four take 8 bytes in the
    // vertex.
    glVertexAttribPointer(3, 4, GL_HALF_FLOAT, GL_FALSE, worldStride,
                          reinterpret_cast<void*>(offsetof(WorldVertex, color)));
    glGenVertexArrays(1, &casterVao);
    glBindVertexArray(casterVao);
    glBindBuffer(GL_ARRAY_BUFFER, casterVbo);
    // Both vertex arrays use the same indices, so worldVbo and casterVbo must hold their vertices
    // in the same order.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
    glBindVertexArray(0);
    // Gets no attributes here. The core profile refuses to draw without a bound vertex array, even
    // when a shader takes no vertex input.
    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &batchVao);
    glGenBuffers(1, &batchVbo);
    glBindVertexArray(batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    // The fields are interleaved floats, so the stride is the whole struct. offsetof follows a
    // reordering of fields, but a changed type or component count must be repeated in the calls
    // below.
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
    // Allocates one byte per texel without filling it; UploadAtlas supplies the pixels. No mipmaps
    // exist, so the minifying filter must be one that does not use them, or the texture would be
    // incomplete.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, gfx::FontAtlas::kSize, gfx::FontAtlas::kSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Published only now that everything the hooks rely on exists.
    gBackend = this;
    render::Hooks().releaseMesh = &ReleaseMesh;
    render::Hooks().releaseTexture = &ReleaseTexture;
    render::Hooks().releaseTarget = &ReleaseTarget;
    render::Hooks().readPixels = &ReadPixelsHook;
    return true;
}

// GL objects go while the context is current, then the context, then the window. The inspector
// owns GL objects too, so it goes before the context. The handles are nulled, so a second call
// finds nothing to delete.
void RenderSystem::Backend::Shutdown() {
    if (context) {
        SDL_GL_MakeCurrent(window, context);
        inspector.Shutdown();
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
        glDeleteBuffers(1, &worldVbo);
        glDeleteBuffers(1, &casterVbo);
        glDeleteBuffers(1, &indexBuffer);
        glDeleteVertexArrays(1, &worldVao);
        glDeleteVertexArrays(1, &casterVao);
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
        // Both are reset so that no program name outlives the context it belonged to.
        litPrograms = {};
        boundLit = nullptr;
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    meshes.clear();
    textures.clear();
    targets.clear();
    // If another backend ran Init later, the hooks belong to it and must stay.
    if (gBackend == this) {
        gBackend = nullptr;
        render::Hooks() = {};
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

// Caches what is derived from a mesh and works it out again when the mesh's version changes. Range
// i describes submesh i, and an unusable submesh keeps its slot as a zeroed range.
const MeshInfo& RenderSystem::Backend::InfoOf(const Mesh& m) {
    MeshInfo& info = meshes[&m];
    if (info.version == m.version()) {
        return info;
    }
    info.version = m.version();
    info.bounds = m.bounds();
    info.ranges.resize(m.subMeshCount());
    const auto vertexCount = static_cast<uint32_t>(m.vertices.size());
    for (size_t i = 0; i < info.ranges.size(); ++i) {
        const Mesh::SubMesh sub = m.subMesh(i);
        MeshInfo::Range& r = info.ranges[i];
        r = {};
        // Adds in size_t so that first + count cannot wrap at 32 bits, then cuts the end to the
        // indices the mesh has.
        const size_t end =
            std::min<size_t>(static_cast<size_t>(sub.first) + sub.count, m.indices.size());
        uint32_t lo = std::numeric_limits<uint32_t>::max(), hi = 0;
        for (size_t k = sub.first; k < end; ++k) {
            lo = std::min(lo, m.indices[k]);
            hi = std::max(hi, m.indices[k]);
        }
        // Whole triangles only, and none that names a vertex the mesh does not have.
        const auto count = static_cast<uint32_t>(end > sub.first ? (end - sub.first) / 3 * 3 : 0);
        // Eight indices give a count of 8 / 3 * 3 = 6.
        if (count == 0 || hi >= vertexCount) {
            continue;
        }
        // Indices 4 7 5 5 7 6 from position 0 give {0, 6, 4, 4}: lowest vertex 4, and 7 - 4 + 1 =
        // 4 vertices spanned.
        r = {sub.first, count, lo, hi - lo + 1};
    }
    return info;
}

// Returns the GL name of the texture and uploads the pixels when the version differs. Only an
// upload binds it, so callers must bind the name themselves.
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
    // Storage is specified anew instead of updated in place, since a new version may have another
    // size or format. The GL name stays the same.
    glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, t.width(), t.height(), 0,
                 rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, t.data().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.version = t.version();
    return g.tex;
}

// Does nothing when the size already fits. Otherwise the old contents are lost and the new
// framebuffer is left bound, so a caller cannot rely on either binding.
void RenderSystem::Backend::EnsureTarget(GpuTarget& t, int w, int h) {
    if (t.fbo && t.w == w && t.h == h) {
        return;
    }
    // Has to come before the size is stored, because it zeroes the whole struct.
    DeleteTarget(t);
    t.w = w;
    t.h = h;
    glGenFramebuffers(1, &t.fbo);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Depth is a renderbuffer as it is not sampled later; color is a texture so that it can be.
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

// Sends the whole atlas square again when its version has moved on, into the storage Init
// allocated. The version is noted after the upload.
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

}  // namespace vm
