#pragma once
// Enumerations every subsystem of the game shares.

namespace vm {

enum class GameState {
    Prepare = 0,
    Intro = 1,
    Playing = 2,
    Paused = 3,
    PreGameOver = 4,
    GameOver = 5
};

// The side a lane's traffic comes from: FromRight travels toward +z, FromLeft toward -z.
enum class MoveDirection { FromLeft = 0, FromRight = 1 };

enum class TypeLineOfRoad {
    Road = 0,
    RoadBikes = 1,
    Sidewalk = 2,
    Grasswalk = 3,
    GrasswalkThin = 4,
    ExtraGrasswalk = 5
};

enum class BoosterType { IncreaseGrandMaSpeedX3 = 0, DefendGrandMa = 1 };

}  // namespace vm
