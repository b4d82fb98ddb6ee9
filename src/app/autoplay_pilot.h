#pragma once
// The autoplay pilot: plays runs by itself through the same sticks a player holds. It starts a
// run, walks the hero into the lane that threatens the grandma, punches the nearest approaching
// vehicle, walks over coins near her line while nothing threatens her, and after a game over
// prepares the next run. It drives the soak test, the benchmarks
// and the demo on machines without a display, and reports its runs at the end.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace vm {

class CarController;
class CoinController;
class GameManager;
class GrandMaController;
class Joystick;
class PlayerController;

struct AutoplayRun {
    float distance = 0;
    int score = 0;
    int coins = 0;
};

class AutoplayPilot final : public EngineSystem {
  public:
    // `skill` is the share of its chances to punch that it takes (1 all, 0 none); which ones
    // it lets go follows `seed`.
    explicit AutoplayPilot(Scene& scene, float skill = 1.0f, uint32_t seed = 0)
        : scene_(scene), skill_(skill), misses_(seed) {}

    void OnFrameStart() override;

    // Finished runs; with `includeCurrent`, the one under way stands in while none has ended.
    std::vector<AutoplayRun> Runs(bool includeCurrent = true) const;
    // "autoplay: runs N, mean distance D m, best distance B m, mean score S, mean coins C".
    std::string Summary() const;

    // Seconds the pilot waits on the main screen and on the game-over screen.
    static constexpr float kMainScreenWait = 0.5f;
    static constexpr float kGameOverWait = 0.5f;
    // The hero stands this far from the grandma on the threatening vehicle's side.
    static constexpr float kGuardDistance = 3.0f;
    // ... and this far to its side, so the vehicle passes him.
    static constexpr float kSideOffset = 2.2f;
    // A vehicle closer than this to the hero (along its lane) is punched.
    static constexpr float kPunchRange = 6.5f;
    // How fast the fist covers its reach, for leading the aim (metres per second).
    static constexpr float kFistSpeed = 25.0f;
    // Coins he walks over: at most this far to either side of her line...
    static constexpr float kCoinReach = 5.0f;
    // ... and this far ahead of her (or a little behind).
    static constexpr float kCoinAhead = 10.0f;
    // A coin he has walked toward this long without taking it (a fence or a prop in the way)
    // is left where it lies.
    static constexpr float kCoinPatience = 4.0f;

  private:
    struct Threat {
        CarController* car = nullptr;
        float seconds = 0;  // until it reaches her
    };
    void FindActors();
    void OnMainScreen(GameManager& gm);
    void Steer();
    Threat NearestThreat() const;
    // Whether the pilot takes its chance at this vehicle: drawn once each time another vehicle
    // becomes the threat.
    bool TakesChance(CarController* car);
    CoinController* CoinToTake();
    void Walk(const Vector2& stick);
    void Aim(const Vector3& target);
    float StateSeconds() const;

    Scene& scene_;
    Ref<GameManager> gm_;
    Ref<PlayerController> hero_;
    Ref<GrandMaController> grandma_;
    Ref<Joystick> moveStick_;
    Ref<Joystick> shootStick_;
    int lastState_ = -1;
    double stateStart_ = 0;
    bool runRecorded_ = true;
    bool aiming_ = false;
    std::vector<AutoplayRun> runs_;
    Ref<CoinController> coinTarget_;
    double coinTargetSince_ = 0;
    std::vector<Ref<CoinController>> coinsGivenUp_;
    bool refillLogged_ = false;
    // Reused every frame, so that looking around allocates nothing.
    mutable std::vector<CarController*> cars_;
    std::vector<CoinController*> coins_;
    float skill_;
    std::mt19937 misses_;
    Ref<CarController> judgedCar_;
    bool takesJudged_ = true;
};

}  // namespace vm
