#include "platform/random.h"

#include <algorithm>
#include <random>
#include <vector>

namespace vm {
namespace {

std::mt19937& Engine() {
    static std::mt19937 engine = [] {
        std::random_device device;
        return std::mt19937(device());
    }();
    return engine;
}

// The states the open scopes interrupted, innermost last. Room for a few is made once.
std::vector<std::mt19937>& Interrupted() {
    static std::vector<std::mt19937> saved = [] {
        std::vector<std::mt19937> v;
        v.reserve(4);
        return v;
    }();
    return saved;
}

}  // namespace

Random::Scope::Scope(std::uint32_t seed) {
    Interrupted().push_back(Engine());
    Engine().seed(seed);
}

Random::Scope::~Scope() {
    Engine() = Interrupted().back();
    Interrupted().pop_back();
}

void Random::InitState(std::uint32_t seed) {
    Engine().seed(seed);
}

std::uint32_t Random::NextBits() {
    return static_cast<std::uint32_t>(Engine()());
}

int Random::Range(int a, int b) {
    if (b <= a) {
        return a;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Reject the top end of the draw that would make small results more likely than large ones.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t bits;
    do {
        bits = NextBits();
    } while (bits >= limit);
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(bits % span));
}

float Random::MapToRange(std::uint32_t bits, float a, float b) {
    // The ends are returned as they are: a + (b - a) need not come back to b exactly.
    if (bits == 0) {
        return a;
    }
    if (bits == UINT32_MAX) {
        return b;
    }
    const double t = static_cast<double>(bits) / static_cast<double>(UINT32_MAX);
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const double v = static_cast<double>(a) + (static_cast<double>(b) - a) * t;
    return static_cast<float>(std::clamp(v, lo, hi));
}

float Random::Range(float a, float b) {
    return MapToRange(NextBits(), a, b);
}

float Random::value() {
    return Range(0.0f, 1.0f);
}

glm::vec2 Random::insideUnitCircle() {
    // Rejection from the square keeps the spread uniform and uses no trigonometry, whose last
    // digit differs between C libraries: the same seed gives the same points everywhere.
    for (;;) {
        glm::vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y <= 1.0f) {
            return p;
        }
    }
}

}  // namespace vm
