#pragma once
// The game's sound effects, synthesized: deterministic, so the committed WAV files in
// content/sounds can be regenerated bit for bit.

#include <string>
#include <vector>

#include "platform/audio.h"

namespace vm::synth {

inline constexpr int kSampleRate = 22050;

struct SynthesizedSound {
    std::string fileName;  // "car_horn.wav"
    AudioClipPtr clip;
};

// Every sound of the game, in a fixed order.
std::vector<SynthesizedSound> SynthesizeAll();

// The tool: `synth-sounds DIR` writes every sound into DIR (created when missing) and prints
// one line per file. Exit status 0, 1 when a file could not be written, 2 on bad arguments.
int RunSynthCommand(const std::vector<std::string>& args);

}  // namespace vm::synth
