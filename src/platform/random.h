#pragma once
// The one shared random generator of the game. Its sequence depends only on the seed, the same
// on every machine and compiler: a Mersenne Twister (whose output the C++ standard fixes) with
// the mapping to ranges done here rather than by the library's distributions.

#include <cstdint>
#include <glm/glm.hpp>

namespace vm {

class Random {
  public:
    // Restarts the sequence. Until the first call the generator is seeded from the system's
    // entropy source, as on a phone; --seed and the level generator reseed it.
    static void InitState(std::uint32_t seed);

    // An integer in [a, b): b itself never comes out. When b <= a the result is a.
    static int Range(int a, int b);
    // A float in [a, b] with both bounds possible (also when a > b: then in [b, a]).
    static float Range(float a, float b);
    // A float in [0, 1], both ends included.
    static float value();
    // A point inside or on the circle of radius 1 around the origin, uniformly spread.
    static glm::vec2 insideUnitCircle();

    // The raw 32-bit draw everything above is made of.
    static std::uint32_t NextBits();
    // How a raw draw becomes a float of [a, b]: 0 gives a, 0xffffffff gives b exactly.
    static float MapToRange(std::uint32_t bits, float a, float b);

    // While one lives, every draw above comes from a sequence of its own started from `seed`;
    // when it ends the shared sequence goes on where it stood, as if nothing had been drawn.
    // Something built from a seed of its own can so be built again the same, whatever was
    // drawn in between. Scopes nest; they end in the reverse order of their start.
    class Scope {
      public:
        explicit Scope(std::uint32_t seed);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

}  // namespace vm
