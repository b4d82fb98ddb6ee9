#pragma once
// --record FILE: writes what the player does as a scenario script, so that a session can be
// sent as a file and replayed on the same seed. Keys, the pointer, game controllers (as the
// input system applies them at each frame start) and the scripted on-screen sticks become
// `key`, `pointer`, `gamepad` and `stick` lines, separated by `frames N` for the frames
// between them. Each line is written as soon as its frame starts, so a crash keeps the
// session up to it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/script_runner.h"
#include "platform/input.h"
#include "platform/scene.h"

namespace vm {

class InputRecorder final : public EngineSystem {
  public:
    // The header names `seed` so the replay can use it. False with `error` when the file
    // cannot be written.
    bool Open(const std::filesystem::path& file, uint32_t seed, std::string& error);

    void OnFrameEnd() override;

    // One line at the current frame, after the frames since the last one.
    void Write(const std::string& line);
    void Record(const InputEvent& event);
    void RecordStick(ScriptStick stick, const std::optional<Vector2>& position);
    // The frames after the last event; the script then ends where the session did.
    void Close();

    int64_t frame() const { return frame_; }

    // The script's names of the controller's buttons and axes.
    static const char* ButtonName(GamepadButton button);
    static const char* AxisName(GamepadAxis axis);
    static std::optional<GamepadButton> ButtonFromName(std::string_view name);
    static std::optional<GamepadAxis> AxisFromName(std::string_view name);

  private:
    std::ofstream out_;
    int64_t frame_ = 0;    // frames finished
    int64_t written_ = 0;  // frames the script runs before its next line
    bool dirty_ = false;
};

}  // namespace vm
