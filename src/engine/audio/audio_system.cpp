// The OpenAL Soft backend: one device and context, a pool of AL sources shared by every audio
// source's clip and one-shots, and one AL buffer per clip.

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// emscripten's OpenAL has no loopback rendering (LoopbackAvailable says so at run time); these
// are OpenAL Soft's names for it, so that the code that asks for it still builds.
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_SHORT_SOFT 0x1402
using LPALCLOOPBACKOPENDEVICESOFT = ALCdevice* (*)(const ALCchar*);
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <algorithm>
#include <map>

#include "engine/audio/registry.h"
#include "platform/audio.h"
#include "platform/log.h"

namespace vm {

namespace {

// The system constructed last; the destructor clears it only if a newer one has not taken its
// place.
AudioSystem* gCurrentSystem = nullptr;
bool gWarnedNoDevice = false;

// OpenAL Soft mixes 256 sources by default; leave some for anything else in the process.
constexpr size_t kMaxVoices = 128;

void WarnNoDevice(const std::string& why) {
    // Once per run: the game keeps going without sound.
    if (gWarnedNoDevice) {
        return;
    }
    gWarnedNoDevice = true;
    Log::Alert("Audio: warning: " + why + "; the game runs without sound");
}

}  // namespace

// The AL side of one open device. A voice is an AL source and sits in either freeVoices or
// busyVoices; a new one is generated only when none is free, so the two lists together stay within
// kMaxVoices. A null context means closed, whatever else is set.
struct AudioSystem::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::vector<ALuint> freeVoices;
    std::vector<ALuint> busyVoices;
    // Keyed by the clip's address. The entry also holds the clip itself, so the address cannot
    // pass to another clip while its buffer is cached.
    std::map<const AudioClip*, std::pair<AudioClipPtr, ALuint>> buffers;
    bool paused = false;

    // Uploads a clip on its first use and returns the cached buffer afterwards. A failure returns
    // 0 and is not cached, so a later start tries again.
    ALuint Buffer(const AudioClipPtr& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            return it->second.second;
        }
        ALuint buffer = 0;
        // Clears an older error, so that the check below speaks for alGenBuffers alone.
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            return 0;
        }
        // The size is in bytes: one second of stereo at 44100 Hz is 88200 samples, so 176400
        // bytes.
        alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     clip->samples().data(),
                     static_cast<ALsizei>(clip->samples().size() * sizeof(int16_t)),
                     clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers.emplace(clip.get(), std::make_pair(clip, buffer));
        return buffer;
    }

    // Returns 0, which is never a valid voice here, when all voices are busy or AL refuses
    // another. A reused voice keeps the flat-stereo settings made when it was generated.
    ALuint Acquire() {
        ALuint id = 0;
        if (!freeVoices.empty()) {
            id = freeVoices.back();
            freeVoices.pop_back();
        } else if (busyVoices.size() < kMaxVoices) {
            alGetError();
            alGenSources(1, &id);
            if (alGetError() != AL_NO_ERROR) {
                return 0;
            }
            // Flat stereo: the game's sounds are not placed in space.
            alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(id, AL_POSITION, 0, 0, 0);
            alSourcef(id, AL_ROLLOFF_FACTOR, 0);
        } else {
            return 0;
        }
        busyVoices.push_back(id);
        return id;
    }

    // An id that is not busy is ignored, so releasing twice cannot put a voice in the free list
    // twice. Detaching the buffer leaves the idle voice with no hold on the clip's data.
    void Release(ALuint id) {
        auto it = std::find(busyVoices.begin(), busyVoices.end(), id);
        if (it == busyVoices.end()) {
            return;
        }
        alSourceStop(id);
        alSourcei(id, AL_BUFFER, 0);
        busyVoices.erase(it);
        freeVoices.push_back(id);
    }

    void Start(ALuint id, const AudioClipPtr& clip, bool loop, float gain, float pitch,
               float offset) {
        const ALuint buffer = Buffer(clip);
        if (!buffer) {
            return;
        }
        // AL refuses a new buffer on a source that is playing or paused, so the voice stops first.
        // The offset, in seconds, refers to the attached buffer and therefore comes after it.
        alSourceStop(id);
        alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(id, AL_GAIN, gain);
        alSourcef(id, AL_PITCH, pitch);
        alSourcef(id, AL_SEC_OFFSET, offset);
        alSourcePlay(id);
    }
};

AudioSystem::AudioSystem() : impl_(std::make_unique<Impl>()) {
    gCurrentSystem = this;
}

AudioSystem::~AudioSystem() {
    Close();
    if (gCurrentSystem == this) {
        gCurrentSystem = nullptr;
    }
}

AudioSystem* AudioSystem::Current() {
    return gCurrentSystem;
}

bool AudioSystem::LoopbackAvailable() {
    return alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE;
}

bool AudioSystem::hasDevice() const {
    return impl_->context != nullptr;
}

// Closes what was open before trying the new output. output_ keeps the requested output even when
// opening fails; hasDevice tells whether it worked.
bool AudioSystem::Open(AudioOutput output, const std::string& deviceName, int loopbackFrequency) {
    Close();
    output_ = output;
    if (output == AudioOutput::None) {
        return false;
    }
    Impl& d = *impl_;
    std::vector<ALCint> attributes;
    if (output == AudioOutput::Loopback) {
        if (!LoopbackAvailable()) {
            Log::Error("Audio: this OpenAL has no loopback rendering");
            return false;
        }
        // Loopback is an extension, so its functions are fetched by name at run time.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        d.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        d.device = open && d.renderSamples ? open(nullptr) : nullptr;
        if (!d.device) {
            Log::Error("Audio: the loopback device did not open");
            return false;
        }
        // Pairs of name and value, ended by 0. The 16-bit stereo format is what RenderLoopback's
        // int16_t buffer relies on.
        attributes = {ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_SHORT_SOFT,
                      ALC_FREQUENCY,
                      loopbackFrequency,
                      0};
    } else {
        d.device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
        if (!d.device) {
            WarnNoDevice(deviceName.empty()
                             ? "no sound device could be opened"
                             : "the sound device \"" + deviceName + "\" could not be opened");
            return false;
        }
    }
    d.context = alcCreateContext(d.device, attributes.empty() ? nullptr : attributes.data());
    if (!d.context || alcMakeContextCurrent(d.context) != ALC_TRUE) {
        // Undone here because Close returns at once without a context and would leave the device
        // open.
        if (d.context) {
            alcDestroyContext(d.context);
            d.context = nullptr;
        }
        alcCloseDevice(d.device);
        d.device = nullptr;
        if (output == AudioOutput::Loopback) {
            Log::Error("Audio: the loopback device refused 16-bit stereo output");
        } else {
            WarnNoDevice("the sound device gave no audio context");
        }
        return false;
    }
    alListenerf(AL_GAIN, AudioListener::volume());
    d.paused = false;
    return true;
}

// The order matters: voices go before the buffers they may still hold, since AL does not delete a
// buffer in use, and the context goes before its device.
void AudioSystem::Close() {
    Impl& d = *impl_;
    if (!d.context) {
        return;
    }
    // The ids die with the device. With them zeroed, a Sync after the next Open gives playing
    // sources and one-shots new voices, started at their stored positions.
    for (AudioSource* s : audio::AllSources()) {
        s->mainVoice_ = 0;
        s->mainVoiceSerial_ = 0;
        for (AudioSource::Voice& v : s->oneShots_) {
            v.backendId = 0;
        }
    }
    for (ALuint id : d.busyVoices) {
        alSourceStop(id);
    }
    d.freeVoices.insert(d.freeVoices.end(), d.busyVoices.begin(), d.busyVoices.end());
    d.busyVoices.clear();
    if (!d.freeVoices.empty()) {
        alDeleteSources(static_cast<ALsizei>(d.freeVoices.size()), d.freeVoices.data());
    }
    d.freeVoices.clear();
    for (auto& [clip, entry] : d.buffers) {
        alDeleteBuffers(1, &entry.second);
    }
    d.buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d.context);
    d.context = nullptr;
    alcCloseDevice(d.device);
    d.device = nullptr;
    d.renderSamples = nullptr;
}

void AudioSystem::ReleaseVoice(uint32_t id) {
    if (impl_->context && id) {
        impl_->Release(id);
    }
}

// Brings the AL voices in line with the audio sources: listener volume and pause first, then each
// source's main clip and one-shots. One-shot voices are not given back here; ReleaseVoice does
// that.
void AudioSystem::Sync() {
    Impl& d = *impl_;
    if (!d.context) {
        return;
    }
    alListenerf(AL_GAIN, AudioListener::volume());
    const bool paused = AudioListener::pause();
    // Acts on a change only, because alSourcePlay on a voice that is already playing would restart
    // it from the beginning.
    if (paused != d.paused) {
        d.paused = paused;
        if (!d.busyVoices.empty()) {
#ifdef __EMSCRIPTEN__
            // emscripten's alSourcePausev and alSourcePlayv hand the source names where their
            // own code wants the sources, and throw: one source at a time there.
            for (const ALuint voice : d.busyVoices) {
                if (paused) {
                    alSourcePause(voice);
                } else {
                    alSourcePlay(voice);
                }
            }
#else
            if (paused) {
                alSourcePausev(static_cast<ALsizei>(d.busyVoices.size()), d.busyVoices.data());
            } else {
                alSourcePlayv(static_cast<ALsizei>(d.busyVoices.size()), d.busyVoices.data());
            }
#endif
        }
    }
    for (AudioSource* s : audio::AllSources()) {
        // Muting sets the gain to 0 and leaves the voice running, so unmuting goes on from where
        // the sound has got to.
        const float gain = s->mute ? 0.0f : Clamp01(s->volume);
        // A pitch of 0 or below plays at 0.05, and one of 5 plays at 3.
        const float pitch = std::clamp(s->pitch, 0.05f, 3.0f);
        if (s->playing_ && s->clip) {
            // A differing serial means the voice does not belong to the source's current play: the
            // same voice is started again instead of taking a second one.
            if (s->mainVoiceSerial_ != s->playSerial_ || !s->mainVoice_) {
                // A start during a pause, or without a voice to be had, leaves the serial
                // unrecorded, so the next Sync tries again.
                if (!paused) {
                    if (!s->mainVoice_) {
                        s->mainVoice_ = d.Acquire();
                    }
                    if (s->mainVoice_) {
                        d.Start(s->mainVoice_, s->clip, s->loop, gain, pitch, s->position_);
                        s->mainVoiceSerial_ = s->playSerial_;
                    }
                }
            } else {
                alSourcef(s->mainVoice_, AL_GAIN, gain);
                alSourcef(s->mainVoice_, AL_PITCH, pitch);
                alSourcei(s->mainVoice_, AL_LOOPING, s->loop ? AL_TRUE : AL_FALSE);
            }
        } else if (s->mainVoice_) {
            // Stopped, or left without a clip: the voice returns to the pool.
            d.Release(s->mainVoice_);
            s->mainVoice_ = 0;
        }
        for (AudioSource::Voice& v : s->oneShots_) {
            if (!v.backendId) {
                // The assignment is meant: Acquire's 0 leaves the one-shot without a voice until a
                // later Sync. Gains multiply, so a source at 0.5 with a scale of 0.5 plays at
                // 0.25.
                if (!paused && (v.backendId = d.Acquire())) {
                    d.Start(v.backendId, v.clip, false, gain * v.volumeScale, pitch, v.position);
                }
            } else {
                alSourcef(v.backendId, AL_GAIN, gain * v.volumeScale);
                alSourcef(v.backendId, AL_PITCH, pitch);
            }
        }
    }
}

// Takes frames, not samples: 512 frames fill 1024 values of out, left and right in turn. On false,
// out is left untouched.
bool AudioSystem::RenderLoopback(int16_t* out, int frames) {
    Impl& d = *impl_;
    if (!d.context || !d.renderSamples || frames <= 0) {
        return false;
    }
    d.renderSamples(d.device, out, frames);
    return true;
}

}  // namespace vm
