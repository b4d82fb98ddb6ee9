/*
 * Keeps the playback state of each audio source on a clock of its own, apart from any sound
 * device. Play, PlayOneShot and Stop change that state, and Update moves it on through Advance, so
 * clips end on time even when no AudioSystem exists. AudioSystem::Sync reads the same fields and
 * makes the backend voices follow. A source is listed in AllSources from Awake to OnDestroy, and
 * the listener's volume and pause are shared by all sources.
 */
#include <algorithm>
#include <cmath>

#include "engine/audio/registry.h"
#include "platform/audio.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(AudioSource) {
    b.Field("clip", &Self::clip);
    b.Field("volume", &Self::volume);
    b.Field("pitch", &Self::pitch);
    b.Field("loop", &Self::loop);
    b.Field("mute", &Self::mute);
    b.Field("playOnAwake", &Self::playOnAwake);
    b.Operation("Play", &Self::Play);
    b.Operation("Stop", &Self::Stop);
    b.Property("isPlaying", &Self::isPlaying);
}

namespace audio {

std::vector<AudioSource*>& AllSources() {
    static std::vector<AudioSource*> sources;
    return sources;
}

}  // namespace audio

namespace {

struct ListenerState {
    float volume = 1;
    bool paused = false;
};

ListenerState& Listener() {
    static ListenerState state;
    return state;
}

// A very slow pitch would hold a voice for minutes; a negative one is not supported.
float EffectivePitch(float pitch) {
    return std::clamp(pitch, 0.05f, 3.0f);
}

constexpr size_t kMaxOneShotsPerSource = 16;

}  // namespace

float AudioListener::volume() {
    return Listener().volume;
}
void AudioListener::setVolume(float volume) {
    // NaN and infinities become silence before they can reach the clamp.
    Listener().volume = std::isfinite(volume) ? Clamp01(volume) : 0.0f;
}
bool AudioListener::pause() {
    return Listener().paused;
}
void AudioListener::setPause(bool paused) {
    Listener().paused = paused;
}

bool AudioSource::CanPlay() const {
    return alive() && enabled() && gameObject().activeInHierarchy();
}

// Raising playSerial_ tells Sync to restart the voice, even if the same clip is already playing. A
// missing or empty clip leaves the source not playing.
void AudioSource::Play() {
    if (!CanPlay()) {
        return;
    }
    ++playSerial_;
    position_ = 0;
    playing_ = clip != nullptr && clip->frames() > 0;
}

void AudioSource::Stop() {
    playing_ = false;
    position_ = 0;
    ++playSerial_;
    // Must come before the clear, because the voice ids are stored in the one-shot records.
    ReleaseVoices();
    oneShots_.clear();
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!oneShot || oneShot->frames() == 0 || !CanPlay()) {
        return;
    }
    // A seventeenth one-shot pushes out the oldest, whose voice is given back first so that it
    // does not stay busy without an owner.
    if (oneShots_.size() >= kMaxOneShotsPerSource) {
        if (AudioSystem* system = AudioSystem::Current(); system && oneShots_.front().backendId) {
            system->ReleaseVoice(oneShots_.front().backendId);
        }
        oneShots_.erase(oneShots_.begin());
    }
    oneShots_.push_back({oneShot, std::max(0.0f, volumeScale), 0, 0});
}

bool AudioSource::isPlaying() const {
    return playing_ || !oneShots_.empty();
}

void AudioSource::Advance(float seconds) {
    if (AudioListener::pause() || seconds <= 0) {
        return;
    }
    // Position is measured in clip time: 0.02 s at pitch 1.5 moves it by 0.03 s.
    const float step = seconds * EffectivePitch(pitch);
    if (playing_) {
        if (!clip) {
            playing_ = false;
        } else {
            position_ += step;
            const float length = clip->length();
            if (position_ >= length) {
                if (loop && length > 0) {
                    // Keeps the overshoot: position 2.3 in a 1.0 s clip becomes 0.3.
                    position_ = std::fmod(position_, length);
                } else {
                    playing_ = false;
                    position_ = 0;
                }
            }
        }
    }
    AudioSystem* system = AudioSystem::Current();
    std::erase_if(oneShots_, [&](Voice& v) {
        v.position += step;
        if (v.position < v.clip->length()) {
            return false;
        }
        if (system && v.backendId) {
            system->ReleaseVoice(v.backendId);
        }
        return true;
    });
}

void AudioSource::ReleaseVoices() {
    AudioSystem* system = AudioSystem::Current();
    if (!system) {
        return;
    }
    if (mainVoice_) {
        system->ReleaseVoice(mainVoice_);
        mainVoice_ = 0;
    }
    for (Voice& v : oneShots_) {
        if (v.backendId) {
            system->ReleaseVoice(v.backendId);
            v.backendId = 0;
        }
    }
}

void AudioSource::Awake() {
    audio::AllSources().push_back(this);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
    // The list holds raw pointers, so Sync would otherwise follow a dangling one.
    std::erase(audio::AllSources(), this);
}

void AudioSource::Update() {
    Advance(Time::unscaledDeltaTime());
}

}  // namespace vm
