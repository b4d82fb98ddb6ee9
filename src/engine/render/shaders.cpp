// The renderer's GLSL sources and how they become programs.

#include "engine/render/shaders.h"

#include <string>
#include <string_view>

#include "platform/log.h"

namespace vm::render {

// The lit shader comes in variants, chosen per draw by what it needs: llvmpipe runs every line
// of a shader whatever a uniform flag says, so a shadow-map lookup that a flag skips still costs
// its taps on every pixel. Each variant is its own program, made the first time it is drawn.
const char* const kLitVS = R"(
// World space already: the frame merges every mesh it draws into one buffer, each vertex
// placed, its normal turned outward and its material's colour given.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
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
    vNormal = aNormal;
    vColor = aColor;
#if SHADOWS
    vShadow = uLightViewProj * vec4(aPos + aNormal * 0.04, 1.0);
#endif
#if TEXTURED
    vUv = aUv;
#endif
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The prefix must define LIT, TEXTURED and SHADOWS, as 0 when off, because the #if lines test
// their values. Points outside the shadow map count as lit, and the small depth offset keeps
// surfaces from shadowing themselves. Strength is scaled by 1.6 before mixing: at 0.5 a fully
// shadowed pixel keeps 0.2 of the direct light, while at 1.0 the mix gives -0.6, which the later
// clamp turns into 0. Ambient light is never shadowed.
const char* const kLitFS = R"(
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

// Reads the same world-space position at location 0 as the lit shader, so both can draw one vertex
// buffer. For the shadow map uViewProj has to be the matrix the lit pass receives as
// uLightViewProj.
const char* const kDepthVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;  // world space
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

// Nothing to output: the depth is written without the shader's help.
const char* const kDepthFS = R"(#version 330 core
void main() {}
)";

// One triangle covers the screen without a vertex buffer: vertex ids 0, 1 and 2 give (-1, -1), (3,
// -1) and (-1, 3). With z equal to w it sits at the far plane, depth 1.
const char* const kSkyVS = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is unprojected at the near and far planes, and the difference is its world direction.
// The gradient is pure horizon below a dir.y of about -0.06, about 0.13 of the way to the top
// colour at 0, and fully the top colour from about 0.66.
const char* const kSkyFS = R"(#version 330 core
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

// aShape should be the same at all corners of a quad, since it is interpolated and the fragment
// shader compares its w with thresholds.
const char* const kBatchVS = R"(#version 330 core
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

// vShape.w picks the source: 0 the image, 1 the atlas's red channel as alpha, 2 the plain colour.
// A positive z is a corner radius, with xy the half size. For half size (50, 20) and radius 8, the
// edge point (50, 0) has distance 0 and keeps half its alpha, while the corner (50, 20) lies about
// 3.3 outside and vanishes.
const char* const kBatchFS = R"(#version 330 core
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

namespace {

#ifdef __EMSCRIPTEN__
// The shaders are written for GL 3.3 core; WebGL2 takes the same text as GLSL ES 3.00 once the
// version line says so and the default precisions are given.
std::string ForWebGL(std::string text) {
    constexpr std::string_view kDesktop = "#version 330 core\n";
    // Only an exact match at the very start is replaced, newline included; other text passes
    // through unchanged.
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
    // Joined before conversion, because the lit shader's version line comes from the prefix.
    const std::string text = ForWebGL(prefix + src);
    const char* whole = text.c_str();
    glShaderSource(s, 1, &whole, nullptr);
#else
    const char* parts[] = {prefix.c_str(), src};
    // GL joins the two strings itself. Null lengths mean each ends at its terminator, and an empty
    // prefix leaves the source alone.
    glShaderSource(s, prefix.empty() ? 1 : 2, prefix.empty() ? &src : parts, nullptr);
#endif
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    // A failed shader is still returned, so Program goes on to a link that fails and logs as well.
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("render: shader does not compile: ") + log);
    }
    return s;
}

}  // namespace

GLuint Program(const char* vs, const char* fs, const std::string& prefix) {
    GLuint p = glCreateProgram();
    // Both stages get the same prefix so that their interfaces agree; vUv, for one, exists only
    // under TEXTURED.
    GLuint v = Compile(GL_VERTEX_SHADER, vs, prefix), f = Compile(GL_FRAGMENT_SHADER, fs, prefix);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting only marks the shaders while they are attached; they go when the program is
    // deleted, which is left to the caller.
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

}  // namespace vm::render
