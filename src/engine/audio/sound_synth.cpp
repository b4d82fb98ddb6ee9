/*
 * Generates a fixed set of short sound effects from sine waves and filtered noise and writes them
 * as WAV files. Each recipe hands Render a function of time; Render samples it, scales it to a
 * chosen peak and returns a mono clip. SynthesizeAll pairs the clips with file names, and
 * RunSynthCommand encodes and saves them. Noise, filters and summed phases carry state from one
 * sample to the next, so a recipe's function has to be called once per sample and in order. The
 * noise seeds are constants, so the noise repeats from run to run.
 */
#include "engine/audio/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>

#include "platform/storage.h"

namespace vm::synth {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// A fixed generator: the same noise on every machine and library.
class Noise {
  public:
    // A state of zero would stay zero under shifts and xors, so seed 0 is replaced by 1.
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    double Next() {  // in [-1, 1]
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The largest state, 4294967295, divides to 2 and gives exactly 1; the smallest, 1, gives
        // just above -1.
        return static_cast<double>(state_) / 2147483647.5 - 1.0;
    }

  private:
    uint32_t state_;
};

// A one-pole low-pass; `cutoff` in Hz.
class LowPass {
  public:
    double Run(double x, double cutoff) {
        // The share of the gap to the input covered in one sample. It stays between 0 and 1 for a
        // positive cutoff, so the output does not overshoot, and it is worked out per call so that
        // a cutoff may glide.
        const double a = 1.0 - std::exp(-kTau * cutoff / kSampleRate);
        y_ += a * (x - y_);
        return y_;
    }

  private:
    double y_ = 0;
};

// Attack, hold and release in seconds, linear ramps.
double Envelope(double t, double length, double attack, double release) {
    if (t < attack) {
        return t / attack;
    }
    if (t > length - release) {
        return std::max(0.0, (length - t) / release);
    }
    return 1.0;
}

// A soft square: odd harmonics up to the fifth.
double SoftSquare(double phase) {
    return std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
}

// Takes two passes because the scale depends on the loudest sample. With peak 0.8 that sample
// becomes 0.8 * 32767, rounded to 26214, so the recipes can mix parts without minding their sum.
// maxAbs starts just above zero to keep a silent signal from dividing by zero.
AudioClipPtr Render(const std::string& name, double seconds, double peak,
                    const std::function<double(double t)>& signal) {
    const int frames = static_cast<int>(seconds * kSampleRate);
    std::vector<double> buffer(frames);
    double maxAbs = 1e-9;
    for (int i = 0; i < frames; ++i) {
        buffer[i] = signal(static_cast<double>(i) / kSampleRate);
        maxAbs = std::max(maxAbs, std::abs(buffer[i]));
    }
    std::vector<int16_t> samples(frames);
    const double scale = peak * 32767.0 / maxAbs;
    for (int i = 0; i < frames; ++i) {
        samples[i] =
            static_cast<int16_t>(std::lround(std::clamp(buffer[i] * scale, -32767.0, 32767.0)));
    }
    return std::make_shared<AudioClip>(name, kSampleRate, 1, std::move(samples));
}

// One second of a low putter; whole cycles of every component so the loop has no seam.
AudioClipPtr EngineHum() {
    Noise noise(7);
    LowPass rumble;
    return Render("car_engine", 1.0, 0.45, [&](double t) {
        // Over one second the tones at 55, 110, 165 and 220 Hz and the 11 Hz throb each complete a
        // whole number of cycles.
        const double f = 55;
        const double tone = std::sin(kTau * f * t) + 0.6 * std::sin(kTau * 2 * f * t) +
                            0.35 * std::sin(kTau * 3 * f * t) + 0.2 * std::sin(kTau * 4 * f * t);
        const double putter = 0.75 + 0.25 * std::sin(kTau * 11 * t);
        return tone * putter + 0.3 * rumble.Run(noise.Next(), 300);
    });
}

AudioClipPtr Horn() {
    return Render("car_horn", 0.6, 0.7, [](double t) {
        const double v = SoftSquare(kTau * 415 * t) + 0.8 * SoftSquare(kTau * 523 * t);
        // Rises over the first 0.01 s and falls over the last 0.06 s: the factor is 0.5 at 0.005 s
        // and again at 0.57 s.
        return v * Envelope(t, 0.6, 0.01, 0.06);
    });
}

AudioClipPtr DriftScreech() {
    Noise noise(11);
    LowPass body;
    LowPass hiss;
    double phase = 0;  // the pitch glides, so the phase is summed
    return Render("car_drift", 0.9, 0.6, [&](double t) {
        const double f = 1800 - 400 * t + 60 * std::sin(kTau * 7 * t);
        phase += kTau * f / kSampleRate;
        const double n = noise.Next();
        // Subtracting the lower low-pass from the higher leaves mainly the noise between 900 and
        // 4000 Hz. Both filters must get the same n, or nothing would cancel.
        const double band = body.Run(n, 4000) - hiss.Run(n, 900);
        return (0.7 * std::sin(phase) + 0.5 * std::sin(2 * phase) * 0.3 + 0.8 * band) *
               Envelope(t, 0.9, 0.03, 0.25);
    });
}

AudioClipPtr Crash(int variant) {
    Noise noise(100 + variant);
    LowPass crunch;
    const double length = 0.5 + 0.1 * variant;
    const double thump = 50 + 12 * variant;
    // A few metal clinks at fixed moments.
    const double clinkAt[3] = {0.04 + 0.02 * variant, 0.13 + 0.03 * variant, 0.22};
    const double clinkFreq[3] = {2300.0 + 170 * variant, 3100.0 - 130 * variant, 2750};
    return Render("car_crash_" + std::to_string(variant), length, 0.8, [&, length](double t) {
        double v = crunch.Run(noise.Next(), 2500) * 2.2 * std::exp(-t * 7);
        v += std::sin(kTau * thump * t) * std::exp(-t * 14);
        for (int i = 0; i < 3; ++i) {
            if (t >= clinkAt[i]) {
                // Time is counted from the clink's own start, so its sine begins at zero and its
                // decay at full strength.
                const double dt = t - clinkAt[i];
                v += 0.35 * std::sin(kTau * clinkFreq[i] * dt) * std::exp(-dt * 30);
            }
        }
        return v * Envelope(t, length, 0.002, 0.08);
    });
}

AudioClipPtr UiTick() {
    return Render("ui_tick", 0.04, 0.6, [](double t) {
        // No envelope is used: the decay alone brings the level to exp(-4.8), under 1 percent, by
        // the end at 0.04 s.
        return (std::sin(kTau * 2200 * t) + 0.4 * std::sin(kTau * 4400 * t)) * std::exp(-t * 120);
    });
}

AudioClipPtr CoinCollect() {
    return Render("coin_collect", 0.3, 0.6, [](double t) {
        const double f = t < 0.08 ? 988 : 1319;
        // Restarts the decay for the second note, which would otherwise enter at about half
        // strength.
        const double since = t < 0.08 ? t : t - 0.08;
        return SoftSquare(kTau * f * t) * std::exp(-since * 9) * Envelope(t, 0.3, 0.003, 0.05);
    });
}

AudioClipPtr CoinGet() {
    return Render("coin_get", 0.45, 0.6, [](double t) {
        const double notes[3] = {1047, 1319, 1568};
        // Notes change every 0.1 s and the last one holds: 0.15 s gives index 1, while 0.44 s
        // would give 4 and is capped at 2. That last note also decays more slowly, at 6 instead of
        // 14.
        const int i = std::min(2, static_cast<int>(t / 0.1));
        const double since = t - 0.1 * i;
        return (std::sin(kTau * notes[i] * t) + 0.3 * std::sin(kTau * 2 * notes[i] * t)) *
               std::exp(-since * (i == 2 ? 6 : 14)) * Envelope(t, 0.45, 0.003, 0.06);
    });
}

// The phase is the integral of a frequency that falls in a straight line from base to 40 percent
// of it: 95 Hz ends at 38 Hz, and 160 Hz at 64 Hz. Multiplying a falling frequency by t directly
// would make the pitch drop too fast.
AudioClipPtr Punch(const std::string& name, double base, uint32_t seed, double length) {
    Noise noise(seed);
    LowPass smack;
    return Render(name, length, 0.8, [&, base, length](double t) {
        // The pitch falls as the blow lands.
        const double phase = kTau * (base * t - 0.5 * base * 0.6 * t * t / length);
        double v = std::sin(phase) * std::exp(-t * 18);
        v += smack.Run(noise.Next(), 3000) * std::exp(-t * 90) * 1.2;
        return v * Envelope(t, length, 0.001, 0.03);
    });
}

AudioClipPtr FistWhoosh() {
    Noise noise(23);
    LowPass a;
    LowPass b;
    return Render("fist_whoosh", 0.3, 0.5, [&](double t) {
        // The upper cutoff sweeps from 400 Hz to 3000 Hz at 0.15 s and back, with the lower one
        // following at 40 percent, so the band moves as a whole. The half sine in the return value
        // is zero at the start and fades out at the end, so no envelope is needed.
        const double cutoff = 400 + 2600 * std::sin(std::numbers::pi * t / 0.3);
        const double n = noise.Next();
        const double band = a.Run(n, cutoff) - b.Run(n, cutoff * 0.4);
        return band * std::sin(std::numbers::pi * t / 0.3);
    });
}

}  // namespace

// Renders every clip anew on each call.
std::vector<SynthesizedSound> SynthesizeAll() {
    return {
        {"car_engine.wav", EngineHum()},
        {"car_horn.wav", Horn()},
        {"car_drift.wav", DriftScreech()},
        {"car_crash_1.wav", Crash(1)},
        {"car_crash_2.wav", Crash(2)},
        {"car_crash_3.wav", Crash(3)},
        {"ui_tick.wav", UiTick()},
        {"coin_collect.wav", CoinCollect()},
        {"coin_get.wav", CoinGet()},
        {"punch.wav", Punch("punch", 95, 31, 0.2)},
        {"hit.wav", Punch("hit", 160, 37, 0.15)},
        {"fist_whoosh.wav", FistWhoosh()},
    };
}

// Returns 2 for wrong arguments, 1 if the folder or some file could not be written, and 0
// otherwise. A folder that already exists is not an error.
int RunSynthCommand(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty()) {
        std::fprintf(stderr, "usage: synth-sounds DIR\n");
        return 2;
    }
    const std::filesystem::path dir(args[0]);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "synth-sounds: cannot create %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    int status = 0;
    for (const SynthesizedSound& s : SynthesizeAll()) {
        const std::string bytes = s.clip->EncodeWav();
        std::string error;
        // A failed file is reported and the rest are still attempted; status keeps the failure for
        // the return value.
        if (!WriteFileAtomic(dir / s.fileName, bytes, error)) {
            std::fprintf(stderr, "synth-sounds: %s\n", error.c_str());
            status = 1;
            continue;
        }
        std::printf("%s: %zu bytes, %.2f s\n", (dir / s.fileName).c_str(), bytes.size(),
                    static_cast<double>(s.clip->length()));
    }
    return status;
}

}  // namespace vm::synth
