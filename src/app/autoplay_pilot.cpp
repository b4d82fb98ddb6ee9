/*
 * Plays the game unattended, frame by frame, by tilting the same sticks a player would.
 * OnFrameStart finds the actors, notes state changes and acts on the current state: it starts a
 * run from the main screen, steers while playing, and records the result once the run ends. Steer
 * asks NearestThreat for a vehicle to punch, then CoinToTake for a coin, and otherwise stays near
 * the grandmother; Walk and Aim carry out the choice. A punch takes two frames, a tilt and then a
 * release, linked by aiming_. The code at the end hooks the pilot into the application when
 * autoplay is switched on.
 */
#include "app/autoplay_pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "actors/CarController.h"
#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"
#include "app/game_app.h"
#include "flow/GameManager.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"
#include "scoring/CharacterManager.h"
#include "scoring/ScoreManager.h"
#include "ui/UIManager.h"
#include "world/CoinController.h"

namespace vm {

namespace {

Joystick* StickOf(const Ref<GameObject>& object) {
    GameObject* go = object.get();
    return go ? go->GetComponent<Joystick>() : nullptr;
}

Vector2 Flat(const Vector3& v) {
    return {v.x, v.z};
}

// A world direction on the ground as stick values: vertical is +x, horizontal is -z.
Vector2 StickFor(const Vector3& direction) {
    // A target along +x gives (0, 1), and one along +z gives (-1, 0).
    return {-direction.z, direction.x};
}

}  // namespace

float AutoplayPilot::StateSeconds() const {
    // Subtracting in double keeps short waits exact even when the clock has grown large.
    return static_cast<float>(static_cast<double>(Time::unscaledTime()) - stateStart_);
}

// Runs every frame but searches only for references that are still empty, so actors that appear
// late, or are replaced, get picked up.
void AutoplayPilot::FindActors() {
    if (!gm_) {
        gm_ = GameManager::instance();
    }
    if (!hero_) {
        hero_ = scene_.FindObjectOfType<PlayerController>();
    }
    if (!grandma_) {
        grandma_ = scene_.FindObjectOfType<GrandMaController>();
    }
    if (PlayerController* hero = hero_.get()) {
        if (!moveStick_) {
            moveStick_ = StickOf(hero->MoveJoystick);
        }
        if (!shootStick_) {
            shootStick_ = StickOf(hero->ShootJoystick);
        }
    }
}

void AutoplayPilot::OnFrameStart() {
    FindActors();
    GameManager* gm = gm_.get();
    if (!gm) {
        return;
    }
    const int state = static_cast<int>(gm->GameState());
    if (state != lastState_) {
        lastState_ = state;
        stateStart_ = static_cast<double>(Time::unscaledTime());
    }
    switch (gm->GameState()) {
        case GameState::Prepare:
            OnMainScreen(*gm);
            break;
        case GameState::Paused:
            if (const UIManager* ui = UIManager::instance();
                ui && ui->panelTraining && ui->panelTraining->activeInHierarchy()) {
                gm->CompleteTraining();
            }
            break;
        case GameState::Playing:
            // A recorded run means this is the first frame of a new one, so the coin memory starts
            // afresh. Coming back from a pause finds the flag already false and keeps it.
            if (runRecorded_) {
                coinTarget_.reset();
                coinsGivenUp_.clear();
            }
            runRecorded_ = false;
            Steer();
            break;
        case GameState::PreGameOver:
        case GameState::GameOver:
            // The end states last many frames; the flag keeps the run from being added on each of
            // them.
            if (!runRecorded_) {
                const ScoreManager* score = gm->scoreManager.get();
                runs_.push_back({score ? score->distance : 0.0f, score ? score->scorePerGame : 0,
                                 score ? score->coinsPerGame : 0});
                runRecorded_ = true;
                aiming_ = false;
                char line[120];
                std::snprintf(line, sizeof line,
                              "autoplay: run %zu ended at %.1f m, score %d, coins %d", runs_.size(),
                              static_cast<double>(runs_.back().distance), runs_.back().score,
                              runs_.back().coins);
                Log::Message(line);
            }
            if (gm->GameState() == GameState::GameOver && StateSeconds() >= kGameOverWait) {
                gm->PrepareGame();
            }
            break;
        case GameState::Intro:
            // A start that was refused (a hero without games) leaves the intro standing.
            if (StateSeconds() >= 1.0f) {
                gm->PrepareGame();
            }
            break;
    }
}

void AutoplayPilot::OnMainScreen(GameManager& gm) {
    if (gm.isLoadingPanelShown() || StateSeconds() < kMainScreenWait) {
        return;
    }
    const CharacterManager* cm = CharacterManager::instance();
    const std::string id = cm ? cm->CurrentCharacterID : std::string();
    if (gm.GetGamesLeftByCharacterID(id) <= 0) {
        // The pilot plays on where a player would wait for the next free game.
        if (CharacterFeaturesToPlay* entry = gm.GetCharacterFeaturesToPlayByCharacterID(id)) {
            // Grants at least one game, even if MaximumGames is zero.
            entry->GamesLeft = std::max(1, entry->MaximumGames);
            if (!refillLogged_) {
                Log::Message("autoplay: refilled the hero's games to keep playing");
                refillLogged_ = true;
            }
        }
    }
    gm.StartIntro();
    gm.StartGame();
    // StartGame can stop at the training panel; finishing it here lets the run begin in the same
    // frame.
    if (gm.GameState() == GameState::Paused) {
        gm.CompleteTraining();
    }
}

// Predicts which moving vehicle will hit her first. For each it works out the time to draw level
// with her, moves her forward by that time, and keeps the vehicle if its line then passes close
// enough. The result has no car when nothing qualifies.
AutoplayPilot::Threat AutoplayPilot::NearestThreat() const {
    Threat best;
    const GrandMaController* her = grandma_.get();
    if (!her || her->isDead) {
        return best;
    }
    const Vector3 g = her->transform().position();
    // Steer repeats this speed formula for the meeting point, so a change here must be made there
    // too.
    const Vector3 herVelocity =
        her->transform().forward() * (her->speed() * 0.1f * her->speedRatio());
    scene_.FindObjectsOfType(cars_);
    for (CarController* car : cars_) {
        if (car->isBroken || !car->isMoving()) {
            continue;
        }
        const Vector3 c = car->transform().position();
        Vector3 d = car->transform().forward();
        d.y = 0;
        // A heading with no ground part can't be normalised: dividing by its zero length would
        // give NaN.
        if (glm::length(d) < 1e-4f) {
            continue;
        }
        d = glm::normalize(d);
        const float along = glm::dot(g - c, d);
        if (along < -1.0f) {
            continue;  // already past her
        }
        // A vehicle 12 units away at Speed 6 arrives in 2 seconds. The floor of 1 prevents a
        // division by zero.
        const float seconds = along / std::max(1.0f, car->Speed);
        if (seconds > 6.0f) {
            continue;
        }
        const Vector3 there = g + herVelocity * seconds;
        const Vector3 offset = there - c;
        // Removing the part along the heading leaves the sideways miss. With heading (1, 0, 0), an
        // offset of (3, 0, 4) leaves (0, 0, 4), and 4 is beyond the 2.4 limit, so that vehicle is
        // ignored.
        const Vector3 lateral = offset - d * glm::dot(offset, d);
        if (glm::length(Flat(lateral)) > 2.4f) {
            continue;
        }
        if (!best.car || seconds < best.seconds) {
            best = {car, seconds};
        }
    }
    return best;
}

// Decides once per vehicle whether the pilot reacts, and remembers the answer while that vehicle
// stays the judged one; a draw every frame would make him waver. A skill of 0.75 takes about three
// in four, and a skill of 1 or more draws nothing.
bool AutoplayPilot::TakesChance(CarController* car) {
    if (skill_ >= 1.0f) {
        return true;
    }
    if (judgedCar_.get() != car) {
        judgedCar_ = car;
        // 24 bits of the draw as a share in [0, 1).
        const float draw = static_cast<float>(misses_() >> 8) / 16777216.0f;
        takesJudged_ = draw < skill_;
    }
    return takesJudged_;
}

CoinController* AutoplayPilot::CoinToTake() {
    const PlayerController* hero = hero_.get();
    const GrandMaController* her = grandma_.get();
    if (!hero || !her) {
        return nullptr;
    }
    const Vector3 h = hero->transform().position();
    const Vector3 g = her->transform().position();
    const double now = static_cast<double>(Time::unscaledTime());
    // A coin chased for too long is probably unreachable, so it goes on the given-up list and is
    // skipped for the rest of the run.
    if (CoinController* current = coinTarget_.get();
        current && current->gameObject().activeInHierarchy() &&
        now - coinTargetSince_ > static_cast<double>(kCoinPatience)) {
        coinsGivenUp_.push_back(coinTarget_);
        coinTarget_.reset();
    }
    CoinController* best = nullptr;
    float bestDistance = 0;
    scene_.FindObjectsOfType(coins_);
    for (CoinController* coin : coins_) {
        // One still popping up out of a wreck is out of reach until it has come down.
        if (coin->isCoinCollected() || coin->isPlayingAppearance()) {
            continue;
        }
        const Vector3 c = coin->transform().position();
        // The window is laid around her rather than the hero, so that coins don't lure him far
        // from the one he guards. Among those inside it, the nearest to him wins.
        if (std::abs(c.z - g.z) > kCoinReach || c.x < g.x - 1.0f || c.x > g.x + kCoinAhead ||
            c.y > 2.0f) {
            continue;
        }
        if (std::find(coinsGivenUp_.begin(), coinsGivenUp_.end(), Ref<CoinController>(coin)) !=
            coinsGivenUp_.end()) {
            continue;
        }
        const float distance = glm::length(Flat(c - h));
        if (!best || distance < bestDistance) {
            best = coin;
            bestDistance = distance;
        }
    }
    // The patience clock restarts only when the choice changes; restarting it every frame would
    // mean no coin was ever given up.
    if (best != coinTarget_.get()) {
        coinTarget_ = best;
        coinTargetSince_ = now;
    }
    return best;
}

void AutoplayPilot::Walk(const Vector2& stick) {
    Joystick* move = moveStick_.get();
    PlayerController* hero = hero_.get();
    const bool still = glm::length(stick) < 0.05f;
    if (move && move->isActiveAndEnabled()) {
        if (still) {
            if (move->isHeld()) {
                move->Release();
            }
        } else {
            move->Hold(stick);
        }
    } else if (hero) {
        hero->SetMoveStickValue(still ? Vector2(0, 0) : stick);
    }
}

// Only tilts the stick. Steer lets go on its next call, which is what throws the punch, so aiming_
// is set only once a tilt has really been made.
void AutoplayPilot::Aim(const Vector3& target) {
    PlayerController* hero = hero_.get();
    if (!hero) {
        return;
    }
    Vector3 to = target - hero->transform().position();
    to.y = 0;
    if (glm::length(to) < 1e-4f) {
        return;
    }
    const Vector2 aim = glm::normalize(StickFor(to));
    if (Joystick* shoot = shootStick_.get(); shoot && shoot->isActiveAndEnabled()) {
        shoot->Hold(aim);
    } else {
        hero->ButtonDownShootByJoystick();
        hero->SetShootStickValue(aim);
    }
    aiming_ = true;
}

void AutoplayPilot::Steer() {
    PlayerController* hero = hero_.get();
    GrandMaController* her = grandma_.get();
    if (!hero || !her) {
        return;
    }
    if (aiming_) {
        // The stick was tilted last frame: letting go throws the punch along it.
        if (Joystick* shoot = shootStick_.get(); shoot && shoot->isActiveAndEnabled()) {
            shoot->Release();
        } else {
            hero->ButtonUpShootByJoystick();
            hero->SetShootStickValue(Vector2(0, 0));
        }
        aiming_ = false;
        return;
    }
    const Vector3 h = hero->transform().position();
    const Vector3 g = her->transform().position();
    Threat threat = NearestThreat();
    if (threat.car && !TakesChance(threat.car)) {
        threat = {};  // he lets this one go by
    }
    // With nothing coming he keeps just ahead of her.
    Vector3 goal = g + her->transform().forward() * 1.5f;
    if (CarController* car = threat.car) {
        // A coin's patience counts only while he is heading for it.
        coinTarget_.reset();
        const Vector3 c = car->transform().position();
        Vector3 d = car->transform().forward();
        d.y = 0;
        // NearestThreat has already dropped vehicles without a ground heading, so the length here
        // is not zero.
        d = glm::normalize(d);
        // A quarter turn of the heading on the ground: (1, 0, 0) gives (0, 0, -1).
        const Vector3 across(d.z, 0, -d.x);
        const Vector3 herThen = g + her->transform().forward() *
                                        (her->speed() * 0.1f * her->speedRatio() * threat.seconds);
        const float meet = glm::dot(herThen - c, d);
        // Beside the vehicle's line, a little before the point where it would meet her: it
        // passes him while the fist meets it, instead of running him over.
        const float side = glm::dot(h - c, across) >= 0 ? 1.0f : -1.0f;
        goal = c + d * std::max(0.0f, meet - kGuardDistance) + across * (side * kSideOffset);
        const float ahead = glm::dot(h - c, d);
        // He punches only a vehicle in front of him or barely past, and only when no punch is
        // running and he isn't knocked down; otherwise he keeps walking to his post.
        if (ahead > -0.5f && ahead < kPunchRange && !hero->isAttacking() && !hero->isDamaged) {
            // Lead it by the time the fist needs to get there.
            const float flight = std::min(0.3f, glm::length(Flat(c - h)) / kFistSpeed);
            Walk(Vector2(0, 0));
            Aim(c + d * (car->Speed * flight));
            return;
        }
    } else if (const CoinController* coin = CoinToTake()) {
        goal = coin->transform().position();
    }
    Vector3 to = goal - h;
    to.y = 0;
    const float distance = glm::length(to);
    if (distance < 0.25f) {
        Walk(Vector2(0, 0));
        return;
    }
    // The tilt eases off within 1.5 units of the goal, so 0.75 units gives half tilt. With the
    // stop below 0.25, this keeps him from overshooting back and forth.
    const Vector2 stick = StickFor(to / distance) * std::min(1.0f, distance / 1.5f);
    Walk(stick);
}

std::vector<AutoplayRun> AutoplayPilot::Runs(bool includeCurrent) const {
    std::vector<AutoplayRun> out = runs_;
    // The unfinished run counts only when no run has finished yet, so it can't drag down the
    // averages of complete ones.
    if (includeCurrent && !runRecorded_ && out.empty()) {
        if (const GameManager* gm = gm_.get()) {
            if (const ScoreManager* score = gm->scoreManager.get()) {
                out.push_back({score->distance, score->scorePerGame, score->coinsPerGame});
            }
        }
    }
    return out;
}

std::string AutoplayPilot::Summary() const {
    const std::vector<AutoplayRun> runs = Runs();
    double total = 0;
    double scores = 0;
    double coins = 0;
    float best = 0;
    for (const AutoplayRun& r : runs) {
        total += r.distance;
        scores += r.score;
        coins += r.coins;
        best = std::max(best, r.distance);
    }
    // Dividing by 1 when there are no runs prints zeros instead of NaN.
    const double n = runs.empty() ? 1.0 : static_cast<double>(runs.size());
    char line[240];
    std::snprintf(
        line, sizeof line,
        "autoplay: runs %zu, mean distance %.1f m, best distance %.1f m, mean score %.0f, "
        "mean coins %.1f",
        runs.size(), total / n, static_cast<double>(best), scores / n, coins / n);
    return line;
}

namespace {

// Initialising this constant registers the setup step before the application asks for it; nothing
// needs to read the value.
const bool kRegistered = [] {
    GameApp::AddSetup([](GameApp& app, std::string&) {
        if (!app.options().autoplay) {
            return true;
        }
        auto pilot = std::make_shared<AutoplayPilot>(app.scene(), app.options().pilotSkill,
                                                     app.options().seed.value_or(0));
        app.scene().AddSystem(pilot.get());
        app.OnFinish([pilot](std::string&) {
            std::printf("%s\n", pilot->Summary().c_str());
            std::fflush(stdout);
            return true;
        });
        GameApp* appPtr = &app;
        // The scene gets a bare pointer while the two callbacks share ownership, so the pilot must
        // be removed from the scene while this capture still keeps it alive.
        app.OnShutdown([appPtr, pilot] { appPtr->scene().RemoveSystem(pilot.get()); });
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace vm
