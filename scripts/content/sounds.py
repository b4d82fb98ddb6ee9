"""The game's sound effects (content/sounds), synthesized: 16-bit mono at RATE, each scaled so its
loudest sample reaches its peak. Noise comes from a fixed generator, so the only thing another
machine can change is the last bit of a sine or an exponential; the check allows for that.

The arithmetic is written in the order it is meant to be done in: reordering a sum or a product
changes the last bits of the result, and with them a sample here and there."""

import math

from content.common import wav

RATE = 22050
TAU = 2.0 * math.pi


class Noise:
    """A fixed generator (32-bit xorshift): the same noise on every machine and library."""

    def __init__(self, seed):
        self.state = seed or 1

    def next(self):
        """The next value, in [-1, 1]."""
        s = self.state
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.state = s
        return s / 2147483647.5 - 1.0


class LowPass:
    """A one-pole low-pass; `cutoff` in Hz, free to change from one sample to the next."""

    def __init__(self):
        self.y = 0.0

    def run(self, x, cutoff):
        a = 1.0 - math.exp(-TAU * cutoff / RATE)
        self.y += a * (x - self.y)
        return self.y


def envelope(t, length, attack, release):
    """Attack, hold and release in seconds, linear ramps."""
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def soft_square(phase):
    """A soft square: odd harmonics up to the fifth."""
    return math.sin(phase) + math.sin(3 * phase) / 3 + math.sin(5 * phase) / 5


def round_half_away(x):
    """x to the nearest whole number, halves away from zero (Python's round() goes to even)."""
    whole = math.trunc(x)
    if abs(x - whole) >= 0.5:
        whole += 1 if x > 0 else -1
    return whole


def render(seconds, peak, signal):
    """The samples of `signal(t)` over `seconds`, scaled so the loudest reaches `peak` of full
    scale. `signal` is called once per sample in order, so it may keep state."""
    frames = int(seconds * RATE)
    buffer = [signal(i / RATE) for i in range(frames)]
    scale = peak * 32767.0 / max([1e-9] + [abs(v) for v in buffer])
    return [round_half_away(min(max(v * scale, -32767.0), 32767.0)) for v in buffer]


def engine_hum():
    """One second of a low putter; whole cycles of every component, so the loop has no seam."""
    noise, rumble = Noise(7), LowPass()
    f = 55.0

    def signal(t):
        tone = (math.sin(TAU * f * t) + 0.6 * math.sin(TAU * 2 * f * t) +
                0.35 * math.sin(TAU * 3 * f * t) + 0.2 * math.sin(TAU * 4 * f * t))
        putter = 0.75 + 0.25 * math.sin(TAU * 11 * t)
        return tone * putter + 0.3 * rumble.run(noise.next(), 300)

    return render(1.0, 0.45, signal)


def horn():
    def signal(t):
        v = soft_square(TAU * 415 * t) + 0.8 * soft_square(TAU * 523 * t)
        return v * envelope(t, 0.6, 0.01, 0.06)

    return render(0.6, 0.7, signal)


def drift_screech():
    noise, body, hiss = Noise(11), LowPass(), LowPass()
    phase = 0.0  # the pitch glides, so the phase is summed

    def signal(t):
        nonlocal phase
        f = 1800 - 400 * t + 60 * math.sin(TAU * 7 * t)
        phase += TAU * f / RATE
        n = noise.next()
        band = body.run(n, 4000) - hiss.run(n, 900)
        return ((0.7 * math.sin(phase) + 0.5 * math.sin(2 * phase) * 0.3 + 0.8 * band) *
                envelope(t, 0.9, 0.03, 0.25))

    return render(0.9, 0.6, signal)


def crash(variant):
    noise, crunch = Noise(100 + variant), LowPass()
    length = 0.5 + 0.1 * variant
    thump = float(50 + 12 * variant)
    # A few metal clinks at fixed moments.
    clinks = [(0.04 + 0.02 * variant, 2300.0 + 170 * variant),
              (0.13 + 0.03 * variant, 3100.0 - 130 * variant),
              (0.22, 2750.0)]

    def signal(t):
        v = crunch.run(noise.next(), 2500) * 2.2 * math.exp(-t * 7)
        v += math.sin(TAU * thump * t) * math.exp(-t * 14)
        for at, freq in clinks:
            if t >= at:
                dt = t - at
                v += 0.35 * math.sin(TAU * freq * dt) * math.exp(-dt * 30)
        return v * envelope(t, length, 0.002, 0.08)

    return render(length, 0.8, signal)


def ui_tick():
    return render(0.04, 0.6, lambda t: (math.sin(TAU * 2200 * t) + 0.4 * math.sin(TAU * 4400 * t)) *
                  math.exp(-t * 120))


def coin_collect():
    def signal(t):
        f = 988.0 if t < 0.08 else 1319.0
        since = t if t < 0.08 else t - 0.08
        return soft_square(TAU * f * t) * math.exp(-since * 9) * envelope(t, 0.3, 0.003, 0.05)

    return render(0.3, 0.6, signal)


def coin_get():
    notes = (1047.0, 1319.0, 1568.0)

    def signal(t):
        i = min(2, int(t / 0.1))
        since = t - 0.1 * i
        return ((math.sin(TAU * notes[i] * t) + 0.3 * math.sin(TAU * 2 * notes[i] * t)) *
                math.exp(-since * (6 if i == 2 else 14)) * envelope(t, 0.45, 0.003, 0.06))

    return render(0.45, 0.6, signal)


def punch(base, seed, length):
    noise, smack = Noise(seed), LowPass()

    def signal(t):
        # The pitch falls as the blow lands.
        phase = TAU * (base * t - 0.5 * base * 0.6 * t * t / length)
        v = math.sin(phase) * math.exp(-t * 18)
        v += smack.run(noise.next(), 3000) * math.exp(-t * 90) * 1.2
        return v * envelope(t, length, 0.001, 0.03)

    return render(length, 0.8, signal)


def fist_whoosh():
    noise, a, b = Noise(23), LowPass(), LowPass()

    def signal(t):
        swell = math.sin(math.pi * t / 0.3)
        cutoff = 400 + 2600 * swell
        n = noise.next()
        return (a.run(n, cutoff) - b.run(n, cutoff * 0.4)) * swell

    return render(0.3, 0.5, signal)


def sounds():
    """(path below content/, WAV bytes) for every sound of the game."""
    made = [
        ("car_engine", engine_hum()),
        ("car_horn", horn()),
        ("car_drift", drift_screech()),
        ("car_crash_1", crash(1)),
        ("car_crash_2", crash(2)),
        ("car_crash_3", crash(3)),
        ("ui_tick", ui_tick()),
        ("coin_collect", coin_collect()),
        ("coin_get", coin_get()),
        ("punch", punch(95.0, 31, 0.2)),
        ("hit", punch(160.0, 37, 0.15)),
        ("fist_whoosh", fist_whoosh()),
    ]
    return [("sounds/%s.wav" % name, wav(RATE, samples)) for name, samples in made]
