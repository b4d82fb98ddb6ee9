#pragma once
// Sound: clips from WAV files, sources on scene objects, one global listener volume.
//
// Sources keep their own playback clock (real frame time times pitch), so isPlaying behaves the
// same with or without a sound device: a non-looping source stops after its clip's length.
// The AudioSystem mirrors the sources onto OpenAL Soft when a device is open; when none opens
// the game logs one warning and stays silent. Headless runs never open a device.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace vm {

class AudioClip {
  public:
    // Interleaved signed 16-bit samples; `frames` = samples / channels.
    AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples);

    // A RIFF/WAVE file of 16-bit PCM, mono or stereo. Null with `error` saying what is wrong.
    static std::shared_ptr<AudioClip> FromWav(std::string name, std::string_view bytes,
                                              std::string& error);
    static std::shared_ptr<AudioClip> LoadWav(const std::string& file, std::string& error);

    // Clips named in content ("sounds/car_horn.wav") are read from the content folder once and
    // shared. Names must stay inside that folder.
    static void SetContentRoot(std::string directory);
    static const std::string& contentRoot();
    static std::shared_ptr<AudioClip> LoadContent(const std::string& relativePath,
                                                  std::string& error);
    static void ClearContentCache();

    const std::string& name() const { return name_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    int frames() const { return static_cast<int>(samples_.size()) / channels_; }
    float length() const { return static_cast<float>(frames()) / static_cast<float>(frequency_); }
    const std::vector<int16_t>& samples() const { return samples_; }

    // A RIFF/WAVE file of these samples.
    std::string EncodeWav() const;

  private:
    std::string name_;
    int frequency_;
    int channels_;
    std::vector<int16_t> samples_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// Content writes a clip as its path below the content folder, or null.
template <>
struct FieldTraits<AudioClipPtr> {
    static Json Save(const AudioClipPtr& clip);
    static bool Load(AudioClipPtr& out, const Json& j, LoadContext& ctx, std::string& err);
    static void Remap(AudioClipPtr&, const RemapTable&) {}
};

class AudioSource final : public Behaviour {
    VM_COMPONENT(AudioSource, Behaviour)
  public:
    AudioClipPtr clip;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback rate, 0.05..3
    bool loop = false;
    bool mute = false;
    // Plays `clip` whenever the source becomes enabled.
    bool playOnAwake = true;

    // Starts `clip` from its beginning (nothing without a clip or while disabled).
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Plays a clip once on top of whatever plays, at volume × volumeScale.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1);
    // True while the clip or a one-shot plays.
    bool isPlaying() const;
    // Seconds into the clip.
    float time() const { return playing_ ? position_ : 0; }

    // Moves the playback clocks on by real seconds; the AudioSystem (or a test) calls it.
    void Advance(float seconds);

    // Backend bookkeeping, read by the AudioSystem.
    struct Voice {
        AudioClipPtr clip;
        float volumeScale = 1;
        float position = 0;
        uint32_t backendId = 0;
    };
    const std::vector<Voice>& oneShots() const { return oneShots_; }
    uint32_t mainVoiceId() const { return mainVoice_; }
    uint64_t playSerial() const { return playSerial_; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

  private:
    friend class AudioSystem;
    bool CanPlay() const;
    void ReleaseVoices();

    bool playing_ = false;
    float position_ = 0;
    uint64_t playSerial_ = 0;  // changes on every Play and Stop
    uint32_t mainVoice_ = 0;
    uint64_t mainVoiceSerial_ = 0;
    std::vector<Voice> oneShots_;
};

// The global listener: a volume over everything (the settings and the pause use it) and a pause
// that holds every source where it is.
class AudioListener {
  public:
    static float volume();
    static void setVolume(float volume);  // clamped to 0..1
    static bool pause();
    static void setPause(bool paused);
};

enum class AudioOutput {
    None,      // headless: no device, silent
    Device,    // the default sound device; silent with one warning when none opens
    Loopback,  // rendered on demand by RenderLoopback (tests)
};

// The audio device and the frame hook that advances the sources and mirrors them to OpenAL.
// At most one is open at a time; sources find it through Current().
class AudioSystem final : public EngineSystem {
  public:
    AudioSystem();
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // False (and silent) when no device opened; `deviceName` empty for the default device.
    // Loopback renders `loopbackFrequency` Hz stereo 16-bit.
    bool Open(AudioOutput output, const std::string& deviceName = "",
              int loopbackFrequency = 44100);
    void Close();
    bool hasDevice() const;
    AudioOutput output() const { return output_; }
    static AudioSystem* Current();
    // True when OpenAL Soft here offers on-demand rendering.
    static bool LoopbackAvailable();

    // Brings the device in line with the sources (started, stopped, volume, pitch, pause).
    void OnFrameEnd() override { Sync(); }
    void Sync();

    // Renders interleaved stereo frames from a loopback device; false otherwise.
    bool RenderLoopback(int16_t* out, int frames);

    struct Impl;

  private:
    friend class AudioSource;
    void ReleaseVoice(uint32_t id);
    AudioOutput output_ = AudioOutput::None;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vm
