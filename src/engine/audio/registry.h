#pragma once
// Every audio source from its creation to its destruction, for the AudioSystem.

#include <vector>

namespace vm {

class AudioSource;

namespace audio {

std::vector<AudioSource*>& AllSources();

}  // namespace audio
}  // namespace vm
