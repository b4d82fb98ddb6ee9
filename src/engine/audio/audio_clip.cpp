// Sound clips: the RIFF/WAVE reader and writer, and clips named in content.

#include <cstring>
#include <map>

#include "platform/audio.h"
#include "platform/storage.h"

namespace vm {

// Arguments outside the supported set are replaced instead of refused: a frequency of zero or less
// becomes 22050, and a channel count other than 2 becomes 1. EncodeWav relies on both values being
// usable. Stereo samples are interleaved, left and right by turns.
AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)),
      frequency_(frequency > 0 ? frequency : 22050),
      channels_(channels == 2 ? 2 : 1),
      samples_(std::move(samples)) {}

namespace {

// Reads little-endian whatever the host's byte order or the pointer's alignment. The unsigned char
// view stops bytes of 0x80 and above from being sign-extended over the higher bits, and the top
// byte is widened before its shift because the result may not fit an int. The caller must have
// checked that four bytes exist.
uint32_t ReadU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

uint16_t ReadU16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

// Lowest byte first, so 44100 (0xAC44) goes out as 44 AC 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
}

void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

// Walks the chunks in one pass and returns at the first data chunk, so the format chunk has to
// come earlier. Chunks with other ids are skipped. Failure gives null with the reason in error;
// success leaves error as it was.
std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::string_view bytes,
                                              std::string& error) {
    // Holds name by reference, so name may be moved from only at the successful return, after the
    // last possible failure.
    auto fail = [&](const std::string& why) {
        error = name + ": " + why;
        return nullptr;
    };
    // The overall size stored at offset 4 is not consulted; each chunk is measured against the
    // bytes really present.
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        return fail("not a RIFF/WAVE file");
    }
    bool haveFormat = false;
    int channels = 0;
    int frequency = 0;
    size_t at = 12;
    // A chunk header takes 8 bytes, and a shorter tail is ignored. This condition also keeps body
    // within bytes.size(), so the unsigned subtraction for available cannot wrap.
    while (at + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(at, 4);
        const uint32_t size = ReadU32(bytes.data() + at + 4);
        const size_t body = at + 8;
        const size_t available = bytes.size() - body;
        if (id == "fmt ") {
            // The basic fields read below end at byte 16, the last being the sample size at offset
            // 14.
            if (size < 16 || size > available) {
                return fail("the format chunk is truncated");
            }
            const char* f = bytes.data() + body;
            uint16_t format = ReadU16(f);
            channels = ReadU16(f + 2);
            frequency = static_cast<int>(ReadU32(f + 4));
            const uint16_t blockAlign = ReadU16(f + 12);
            const uint16_t bits = ReadU16(f + 14);
            if (format == kFormatExtensible) {
                // The sub-format GUID starts with the plain format code.
                if (size < 40) {
                    return fail("the extensible format chunk is truncated");
                }
                // Offset 24 is the 16 basic bytes plus extension size (2), valid bits (2) and
                // channel mask (4). The code found there goes through the same PCM check as a
                // plain one.
                format = ReadU16(f + 24);
            }
            if (format != kFormatPcm) {
                return fail("unsupported encoding " + std::to_string(format) +
                            " (only 16-bit PCM is read)");
            }
            if (bits != 16) {
                return fail("unsupported sample size of " + std::to_string(bits) +
                            " bits (only 16-bit PCM is read)");
            }
            if (channels != 1 && channels != 2) {
                return fail("unsupported channel count " + std::to_string(channels) +
                            " (mono or stereo only)");
            }
            if (frequency < 1000 || frequency > 192000) {
                return fail("implausible sample rate " + std::to_string(frequency));
            }
            // One frame is 2 bytes for mono and 4 for stereo. The copy loop steps 2 bytes per
            // sample, so padded frames would be misread.
            if (blockAlign != channels * 2) {
                return fail("block size " + std::to_string(blockAlign) + " does not match " +
                            std::to_string(channels) + " channel(s) of 16 bits");
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                return fail("the data chunk comes before the format chunk");
            }
            if (size > available) {
                return fail("truncated: the data chunk declares " + std::to_string(size) +
                            " bytes but only " + std::to_string(available) + " follow");
            }
            // Only whole frames count: a stereo chunk of 10 bytes gives 10 / 4 = 2 frames, or 4
            // samples, and the last 2 bytes are dropped. channels is 1 or 2 here because
            // haveFormat is set only after that check, so the divisor is not zero.
            const size_t frames = size / (2 * static_cast<size_t>(channels));
            if (frames == 0) {
                return fail("the data chunk holds no samples");
            }
            std::vector<int16_t> samples(frames * channels);
            const char* d = bytes.data() + body;
            for (size_t i = 0; i < samples.size(); ++i) {
                samples[i] = static_cast<int16_t>(ReadU16(d + 2 * i));
            }
            return std::make_shared<AudioClip>(std::move(name), frequency, channels,
                                               std::move(samples));
        } else if (size > available) {
            // Without this test the step below would pass the end and the loop would report a
            // missing chunk instead of a truncated one.
            return fail("truncated inside the \"" + std::string(id) + "\" chunk");
        }
        // Chunks are padded to an even size.
        at = body + size + (size & 1);
    }
    return fail(haveFormat ? "no data chunk" : "no format chunk");
}

// The path as given becomes the clip's name and the prefix of decoding errors.
std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& file, std::string& error) {
    std::optional<std::string> bytes = ReadFile(file, error);
    if (!bytes) {
        return nullptr;
    }
    return FromWav(file, *bytes, error);
}

// Writes a 44-byte header followed by the samples, in the layout FromWav reads. A clip without
// samples gives a bare header, which FromWav rejects.
std::string AudioClip::EncodeWav() const {
    const uint32_t dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts what follows this field: 4 bytes of WAVE, 24 of format chunk and 8 of data header.
    // One second of mono at 22050 has 44100 data bytes, so 44136 is written.
    PutU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, static_cast<uint16_t>(channels_));
    PutU32(out, static_cast<uint32_t>(frequency_));
    // Bytes per second, then bytes per frame: stereo at 22050 gives 88200 and 4.
    PutU32(out, static_cast<uint32_t>(frequency_ * channels_ * 2));
    PutU16(out, static_cast<uint16_t>(channels_ * 2));
    PutU16(out, 16);
    out += "data";
    PutU32(out, dataBytes);
    for (int16_t s : samples_) {
        PutU16(out, static_cast<uint16_t>(s));
    }
    return out;
}

// ---- clips named in content -------------------------------------------------------------------

namespace {

// Keyed by the relative path. The cache owns a share of each clip, so a clip stays loaded after
// its last user lets go, until the cache is cleared.
struct ContentClips {
    std::string root;
    std::map<std::string, AudioClipPtr, std::less<>> cache;
};

ContentClips& Content() {
    static ContentClips c;
    return c;
}

// Content names clips below its own folder and nowhere else.
bool SafeRelativePath(std::string_view path) {
    // A backslash separates folders on some platforms, and a zero byte would end the path early in
    // C file calls.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash find gives npos, which min turns into the end of the path. The
        // loop also runs when start equals the size, so "sfx/" yields an empty last part and is
        // refused, as is "a//b".
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

// The same relative path can mean another file under the new root, so cached clips must go. Clips
// already handed out live on through their shared pointers.
void AudioClip::SetContentRoot(std::string directory) {
    Content().root = std::move(directory);
    Content().cache.clear();
}

const std::string& AudioClip::contentRoot() {
    return Content().root;
}

void AudioClip::ClearContentCache() {
    Content().cache.clear();
}

// Looks in the cache before checking the path, which is sound because a path enters the cache only
// after passing the check and decoding. Failures are not remembered, so a later call reads the
// file again.
std::shared_ptr<AudioClip> AudioClip::LoadContent(const std::string& relativePath,
                                                  std::string& error) {
    ContentClips& c = Content();
    if (auto it = c.cache.find(relativePath); it != c.cache.end()) {
        return it->second;
    }
    if (!SafeRelativePath(relativePath)) {
        error = "sound clip \"" + relativePath + "\" must be a relative path inside the content";
        return nullptr;
    }
    if (c.root.empty()) {
        error = "sound clip \"" + relativePath + "\": no content folder is set";
        return nullptr;
    }
    std::optional<std::string> bytes = ReadFile(c.root + "/" + relativePath, error);
    if (!bytes) {
        error = "sound clip \"" + relativePath + "\": " + error;
        return nullptr;
    }
    // The relative path becomes the clip's name, which is what Save writes, so a saved reference
    // can be loaded again.
    AudioClipPtr clip = FromWav(relativePath, *bytes, error);
    if (clip) {
        c.cache.emplace(relativePath, clip);
    }
    return clip;
}

Json FieldTraits<AudioClipPtr>::Save(const AudioClipPtr& clip) {
    return clip ? Json(clip->name()) : Json(nullptr);
}

// Null is a valid value and clears the field. A value of the wrong type leaves out untouched,
// while a clip that fails to load leaves it null.
bool FieldTraits<AudioClipPtr>::Load(AudioClipPtr& out, const Json& j, LoadContext&,
                                     std::string& err) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_string()) {
        return detail::TypeError(err, "a sound file path or null", j);
    }
    out = AudioClip::LoadContent(j.get<std::string>(), err);
    return out != nullptr;
}

}  // namespace vm
