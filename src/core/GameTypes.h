#pragma once
// Types and small rules every subsystem of the game shares.

#include <string_view>

#include "platform/math.h"
#include "platform/reflect.h"

namespace vm {

enum class GameState {
    Prepare = 0,
    Intro = 1,
    Playing = 2,
    Paused = 3,
    PreGameOver = 4,
    GameOver = 5
};
VM_ENUM(GameState, Prepare, Intro, Playing, Paused, PreGameOver, GameOver)

// The side a lane's traffic comes from: FromRight travels toward +z, FromLeft toward -z.
enum class MoveDirection { FromLeft = 0, FromRight = 1 };
VM_ENUM(MoveDirection, FromLeft, FromRight)

enum class TypeLineOfRoad {
    Road = 0,
    RoadBikes = 1,
    Sidewalk = 2,
    Grasswalk = 3,
    GrasswalkThin = 4,
    ExtraGrasswalk = 5
};
VM_ENUM(TypeLineOfRoad, Road, RoadBikes, Sidewalk, Grasswalk, GrasswalkThin, ExtraGrasswalk)

enum class BoosterType { IncreaseGrandMaSpeedX3 = 0, DefendGrandMa = 1 };
VM_ENUM(BoosterType, IncreaseGrandMaSpeedX3, DefendGrandMa)

// The tags the code compares; every scene object carries one.
namespace Tags {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view GrandMa = "GrandMa";
inline constexpr std::string_view Car = "Car";
inline constexpr std::string_view Bullet = "Bullet";
inline constexpr std::string_view FoodCart = "FoodCart";
inline constexpr std::string_view DemolitionEnviroment = "DemolitionEnviroment";
}  // namespace Tags

// The push one object gives another: the unit vector from `from` to `to` (zero when they are
// 1e-5 apart or less), x and z scaled by `strength`, y dropped.
Vector3 PushForce(const Vector3& from, const Vector3& to, float strength);

// Score paid for a broken object: scoreToAdd times the hero's ratio, halves to even.
int ScoreOfBrokenObject(int scoreToAdd, float addPowerScoreRatio);

}  // namespace vm
