// SoundSynth: the game's sounds, made from code (see SoundSynth.hpp).
//
// Index:
//   --- Building blocks ---  wave tables, the mix buffer, filters, reverb
//   --- Voices ---           bell, pad, pluck, flute, marimba, bass, noise voices
//   --- Arranging ---        chords, scores and the shared arrangement of a loop
//   --- Sounds ---           the one-shot sounds
//   --- Play lists ---       the four looping tracks
//   --- Catalogue ---        names, files, WAV writing
//
// Every random draw goes through vb::Random, seeded per sound, so a sound does
// not depend on what was made before it.

#include "tools/voxtool/SoundSynth.hpp"

#include "engine/core/Random.hpp"
#include "engine/platform/FileRead.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

namespace vb::voxtool {

namespace fs = std::filesystem;

namespace {

constexpr int kRate = SoundSynth::kRate;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Buf = std::vector<float>;

double midiHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}
long samplesOf(double seconds) {
    return std::lround(seconds * kRate);
}
float noise() {
    return Random::real(-1.f, 1.f);
}

// --- Building blocks ---

// One cycle of a waveform given by its harmonic amplitudes, read with linear
// interpolation: cheap enough for the many sustained notes of a pad.
class Table {
public:
    explicit Table(std::initializer_list<double> harmonics) : data_(kSize + 1) {
        for (int i = 0; i <= kSize; ++i) {
            double v = 0.0;
            int h = 1;
            for (double a : harmonics)
                v += a * std::sin(kTwoPi * h++ * i / kSize);
            data_[static_cast<std::size_t>(i)] = static_cast<float>(v);
        }
        float peak = 0.f;
        for (float v : data_)
            peak = std::max(peak, std::abs(v));
        for (float& v : data_)
            v /= peak;
    }
    // phase in cycles; any value. Forced inline: it runs for every sample of
    // every pad note, and the tests run unoptimised builds too.
    [[gnu::always_inline]] float at(double phase) const {
        phase -= std::floor(phase);
        const double x = phase * kSize;
        const int i = static_cast<int>(x);
        const float f = static_cast<float>(x - i);
        const float* d = data_.data() + i;
        return d[0] * (1.f - f) + d[1] * f;
    }

private:
    static constexpr int kSize = 2048;
    std::vector<float> data_;
};

const Table& padTable() {
    static const Table t{1.0, 0.45, 0.22, 0.12, 0.06, 0.03};
    return t;
}
const Table& fluteTable() {
    static const Table t{1.0, 0.22, 0.07, 0.02};
    return t;
}
const Table& bassTable() {
    static const Table t{1.0, 0.35, 0.12};
    return t;
}

// The buffer notes are added into. A loop wraps: a note that rings past the
// end goes on at the start, so the track joins itself without a seam.
class Mix {
public:
    Mix(double seconds, bool loop) : data(static_cast<std::size_t>(samplesOf(seconds))), loop_(loop) {}
    [[gnu::always_inline]] void add(long i, float v) {
        const long n = static_cast<long>(data.size());
        if (loop_) {
            i %= n;
            if (i < 0) i += n;
        } else if (i < 0 || i >= n) {
            return;
        }
        data.data()[i] += v;
    }
    bool loop() const { return loop_; }
    Buf data;

private:
    bool loop_;
};

// A smooth 0 -> 1 -> 0 shape: raised-cosine attack, hold until `hold`, then a
// raised-cosine release. t and all times in seconds.
float shape(double t, double attack, double hold, double release) {
    if (t < 0) return 0.f;
    if (t < attack) return static_cast<float>(0.5 - 0.5 * std::cos(kPi * t / attack));
    if (t < hold) return 1.f;
    if (t < hold + release) return static_cast<float>(0.5 + 0.5 * std::cos(kPi * (t - hold) / release));
    return 0.f;
}

struct OnePole {
    // Low-pass at cutoff Hz.
    explicit OnePole(double cutoff) : a(static_cast<float>(std::exp(-kTwoPi * cutoff / kRate))) {}
    [[gnu::always_inline]] float low(float x) { return z = x * (1.f - a) + z * a; }
    float high(float x) { return x - low(x); }
    float a, z = 0.f;
};

// A two-pole filter (the usual audio cookbook forms).
struct Biquad {
    static Biquad bandPass(double f, double q) {
        const double w = kTwoPi * f / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        return {static_cast<float>(alpha / a0), 0.f, static_cast<float>(-alpha / a0),
                static_cast<float>(-2 * std::cos(w) / a0), static_cast<float>((1 - alpha) / a0)};
    }
    static Biquad highPass(double f, double q) {
        const double w = kTwoPi * f / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        return {static_cast<float>((1 + c) / 2 / a0), static_cast<float>(-(1 + c) / a0),
                static_cast<float>((1 + c) / 2 / a0), static_cast<float>(-2 * c / a0),
                static_cast<float>((1 - alpha) / a0)};
    }
    static Biquad lowPass(double f, double q) {
        const double w = kTwoPi * f / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        return {static_cast<float>((1 - c) / 2 / a0), static_cast<float>((1 - c) / a0),
                static_cast<float>((1 - c) / 2 / a0), static_cast<float>(-2 * c / a0),
                static_cast<float>((1 - alpha) / a0)};
    }
    float operator()(float x) {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    float b0, b1, b2, a1, a2;
    float x1 = 0.f, x2 = 0.f, y1 = 0.f, y2 = 0.f;
};

// A small room: four damped combs into two all-passes. Mono, so it only adds
// warmth and a short tail, never a wash.
class Reverb {
public:
    explicit Reverb(float size) {
        static constexpr std::array<int, 4> kCombs = {557, 593, 641, 677};
        static constexpr std::array<int, 2> kPasses = {278, 220};
        for (int d : kCombs)
            combs_.push_back({Buf(static_cast<std::size_t>(d)), 0, 0.f});
        for (int d : kPasses)
            passes_.push_back({Buf(static_cast<std::size_t>(d)), 0, 0.f});
        feedback_ = 0.70f + 0.12f * size;
    }
    float operator()(float x) {
        float acc = 0.f;
        for (Line& c : combs_) {
            float* slot = c.buf.data() + c.pos;
            const float y = *slot;
            c.damp = y * 0.7f + c.damp * 0.3f;
            *slot = x + c.damp * feedback_;
            if (++c.pos == c.buf.size()) c.pos = 0;
            acc += y;
        }
        acc *= 0.25f;
        for (Line& a : passes_) {
            float* slot = a.buf.data() + a.pos;
            const float b = *slot;
            const float out = b - acc;
            *slot = acc + b * 0.5f;
            if (++a.pos == a.buf.size()) a.pos = 0;
            acc = out;
        }
        return acc;
    }

private:
    struct Line {
        Buf buf;
        std::size_t pos;
        float damp;
    };
    std::vector<Line> combs_, passes_;
    float feedback_;
};

// Adds the room to the mix. A loop is passed through twice and the second pass
// kept: the tail of its end then rings into its start, as it will when played.
// A DC blocker follows, so no offset builds up.
void addRoom(Mix& m, float wet, float size) {
    Reverb room(size);
    OnePole dc(12.0);
    const int passes = m.loop() ? 2 : 1;
    Buf out(m.data.size());
    for (int p = 0; p < passes; ++p)
        for (std::size_t i = 0; i < m.data.size(); ++i)
            out[i] = dc.high(m.data[i] + wet * room(m.data[i]));
    m.data = std::move(out);
}

// A sound played once: a few samples of fade-in and `tail` seconds of
// fade-out, so it neither starts nor stops with a click.
void trim(Buf& b, double tail) {
    const long in = samplesOf(0.002), out = std::min<long>(samplesOf(tail), static_cast<long>(b.size()));
    for (long i = 0; i < in && i < static_cast<long>(b.size()); ++i)
        b[static_cast<std::size_t>(i)] *= static_cast<float>(i) / in;
    for (long i = 0; i < out; ++i) {
        const double x = static_cast<double>(i + 1) / out; // reaches exactly 0 at the last sample
        b[b.size() - static_cast<std::size_t>(out - i)] *= static_cast<float>(0.5 + 0.5 * std::cos(kPi * x));
    }
}

void normalise(Buf& b, float peak) {
    float top = 0.f;
    for (float v : b)
        top = std::max(top, std::abs(v));
    if (top <= 0.f) return;
    const float k = peak / top;
    for (float& v : b)
        v *= k;
}

// --- Voices ---
// Each adds one note into the mix at t0 seconds; `gain` is its loudness before
// the final normalisation, so only the ratios between voices matter.

// An electric-piano bell: FM with a decaying index, plus a short high tine.
void bell(Mix& m, double t0, double f, double dur, float gain, double decay = 0.9, double bright = 1.0) {
    const double len = dur + 3.0 * std::min(decay, 1.2);
    const long s0 = samplesOf(t0), n = samplesOf(len);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env =
            std::min(1.0, t / 0.003) * std::exp(-t / decay) * (t > dur ? std::exp(-(t - dur) / 0.35) : 1.0);
        const double index = bright * (0.2 + 1.1 * std::exp(-t / 0.22));
        const double y = std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * f * t)) +
                         0.16 * bright * std::exp(-t / 0.05) * std::sin(kTwoPi * 4.0 * f * t);
        m.add(s0 + i, static_cast<float>(gain * env * y));
    }
}

// A soft, slow chord tone: three slightly detuned copies of a mellow wave,
// low-passed, with a gentle swell.
void pad(Mix& m, double t0, double f, double dur, float gain, double cutoff = 1600.0, double attack = 0.7,
         double release = 1.4) {
    const long s0 = samplesOf(t0), n = samplesOf(dur + release);
    const std::array<double, 3> detune = {0.9965, 1.0, 1.0031};
    std::array<double, 3> phase{};
    for (double& p : phase)
        p = Random::value();
    const double drift = Random::value() * kTwoPi;
    OnePole lp(cutoff), lp2(cutoff * 1.5);
    const Table& table = padTable();
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        float y = 0.f;
        for (std::size_t v = 0; v < 3; ++v) {
            phase[v] += f * detune[v] / kRate;
            y += table.at(phase[v]);
        }
        const double swell = 1.0 + 0.08 * std::sin(kTwoPi * 0.23 * t + drift);
        y = lp2.low(lp.low(y / 3.f));
        m.add(s0 + i, static_cast<float>(gain * swell * shape(t, attack, dur, release)) * y);
    }
}

// A plucked string (a delay line fed with a burst of noise and averaged on
// every pass). bright 0..1 sets how much of the burst's top is kept; t60 the
// seconds it takes to die away.
void pluck(Mix& m, double t0, double f, float gain, double t60 = 1.6, double bright = 0.5, double len = 0.0) {
    const double period = static_cast<double>(kRate) / f;
    const std::size_t ring = static_cast<std::size_t>(period) + 4;
    Buf y(ring, 0.f);
    const long burst = static_cast<long>(period);
    Buf excite(static_cast<std::size_t>(burst));
    // Two gentle low-passes on the burst: a soft pick rather than a scratch.
    OnePole soft(300.0 + 3500.0 * bright), softer(600.0 + 5000.0 * bright);
    float mean = 0.f;
    for (float& e : excite) {
        e = softer.low(soft.low(noise())) * 2.f;
        mean += e;
    }
    mean /= static_cast<float>(excite.size());
    for (float& e : excite)
        e -= mean;
    const float loss = static_cast<float>(std::pow(0.001, 1.0 / (t60 * f)));
    const double delay = period - 0.5; // the averaging adds half a sample
    if (len <= 0.0) len = t60;
    const long s0 = samplesOf(t0), n = samplesOf(len), fade = samplesOf(0.05);
    for (long i = 0; i < n; ++i) {
        auto past = [&](double d) {
            const double pos = static_cast<double>(i) - d;
            const long k = static_cast<long>(std::floor(pos));
            const float fr = static_cast<float>(pos - k);
            auto at = [&](long j) { return j < 0 ? 0.f : y[static_cast<std::size_t>(j) % ring]; };
            return at(k) * (1.f - fr) + at(k + 1) * fr;
        };
        const float fed = 0.5f * (past(delay) + past(delay + 1.0));
        const float x = i < burst ? excite[static_cast<std::size_t>(i)] : 0.f;
        const float out = x + loss * fed;
        y[static_cast<std::size_t>(i) % ring] = out;
        const float edge =
            i > n - fade ? static_cast<float>(n - i) / fade : std::min(1.f, i / (kRate * 0.003f));
        m.add(s0 + i, gain * edge * out);
    }
}

// A breathy flute: a soft wave with delayed vibrato and a little band-passed
// breath noise.
void flute(Mix& m, double t0, double f, double dur, float gain, double breath = 0.25) {
    const double release = 0.18;
    const long s0 = samplesOf(t0), n = samplesOf(dur + release);
    Biquad air = Biquad::bandPass(std::min(2.0 * f, 9000.0), 4.0);
    double phase = 0.0;
    const Table& table = fluteTable();
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double depth = 0.0045 * std::clamp((t - 0.22) / 0.3, 0.0, 1.0);
        phase += f * (1.0 + depth * std::sin(kTwoPi * 5.2 * t)) / kRate;
        const float env = shape(t, 0.07, dur, release);
        // The breath is mostly in the attack; held notes keep only a trace of it.
        const float chiff = static_cast<float>(0.3 + 1.7 * std::exp(-t / 0.06));
        const float y = table.at(phase) + static_cast<float>(breath) * chiff * air(noise()) * 3.f;
        m.add(s0 + i, gain * env * y);
    }
}

// A wooden bar: a fundamental and two quickly dying overtones.
void marimba(Mix& m, double t0, double f, float gain, double decay = 0.45) {
    const long s0 = samplesOf(t0), n = samplesOf(decay * 5.0);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double y = std::sin(kTwoPi * f * t) * std::exp(-t / decay) +
                         0.28 * std::sin(kTwoPi * 3.93 * f * t) * std::exp(-t / (decay * 0.16)) +
                         0.07 * std::sin(kTwoPi * 9.2 * f * t) * std::exp(-t / 0.012);
        m.add(s0 + i, static_cast<float>(gain * std::min(1.0, t / 0.0015) * y));
    }
}

// A round bass note.
void bass(Mix& m, double t0, double f, double dur, float gain, double decay = 1.4) {
    const double release = 0.12;
    const long s0 = samplesOf(t0), n = samplesOf(dur + release);
    double phase = 0.0;
    const Table& table = bassTable();
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += f / kRate;
        const float env = shape(t, 0.012, dur, release) * static_cast<float>(std::exp(-t / decay));
        m.add(s0 + i, gain * env * table.at(phase));
    }
}

// A soft shaker hit: high-passed noise with a short decay.
void shaker(Mix& m, double t0, float gain, double decay = 0.035) {
    const long s0 = samplesOf(t0), n = samplesOf(decay * 5.0);
    Biquad hp = Biquad::highPass(5000.0, 0.7);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::min(1.0, t / 0.004) * std::exp(-t / decay);
        m.add(s0 + i, static_cast<float>(gain * env) * hp(noise()));
    }
}

// A bird's chirp: a quick sweep with a fast warble.
void chirp(Mix& m, double t0, double f0, double f1, double dur, float gain) {
    const long s0 = samplesOf(t0), n = samplesOf(dur);
    double phase = 0.0;
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate, x = t / dur;
        const double f = (f0 + (f1 - f0) * x) * (1.0 + 0.035 * std::sin(kTwoPi * 38.0 * t));
        phase += f / kRate;
        const double env = std::pow(std::sin(kPi * x), 2.0);
        m.add(s0 + i, static_cast<float>(gain * env * std::sin(kTwoPi * phase)));
    }
}

// One crackle grain: a burst of a few milliseconds of bright noise.
void grain(Mix& m, double t0, float gain, double decay) {
    const long s0 = samplesOf(t0), n = samplesOf(decay * 6.0);
    Biquad hp = Biquad::highPass(2500.0, 0.8);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        m.add(s0 + i, static_cast<float>(gain * std::exp(-t / decay)) * hp(noise()));
    }
}

// A firework's burst: a dull thump of falling pitch under low-passed noise.
void pop(Mix& m, double t0, float gain) {
    const long s0 = samplesOf(t0), n = samplesOf(0.5);
    Biquad lp = Biquad::lowPass(900.0, 0.7);
    double phase = 0.0;
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (45.0 + 70.0 * std::exp(-t / 0.04)) / kRate;
        const double thump = std::sin(kTwoPi * phase) * std::exp(-t / 0.12);
        const double body = lp(noise()) * std::exp(-t / 0.07) * 2.2;
        m.add(s0 + i, static_cast<float>(gain * std::min(1.0, t / 0.002) * (0.8 * thump + body)));
    }
}

// The sea: low-passed noise that swells and ebbs `waves` times over the mix,
// its colour opening as each wave breaks.
void sea(Mix& m, float gain, int waves) {
    const double length = static_cast<double>(m.data.size()) / kRate, period = length / waves;
    OnePole lp(500.0), lp2(500.0);
    for (std::size_t i = 0; i < m.data.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double x = std::fmod(t, period) / period;
        // A slow rise and a quicker fall, like a wave running up the sand.
        const double swell =
            x < 0.6 ? std::pow(std::sin(kPi * x / 1.2), 2.0) : std::pow(std::cos(kPi * (x - 0.6) / 0.8), 2.0);
        lp.a = lp2.a = static_cast<float>(std::exp(-kTwoPi * (250.0 + 900.0 * swell) / kRate));
        m.add(static_cast<long>(i),
              static_cast<float>(gain * (0.15 + 0.85 * swell)) * lp2.low(lp.low(noise())) * 3.f);
    }
}

// --- Arranging ---

// A chord: its root (MIDI note) and the intervals of its tones above it.
struct Chord {
    int root;
    std::vector<int> tones; // semitones above the root, the root itself included
    int tone(int index) const {
        const int size = static_cast<int>(tones.size());
        const int octave = index >= 0 ? index / size : -((-index + size - 1) / size);
        return root + tones[static_cast<std::size_t>(index - octave * size)] + 12 * octave;
    }
};
Chord major(int root) {
    return {root, {0, 4, 7}};
}
Chord minor(int root) {
    return {root, {0, 3, 7}};
}

struct Note {
    double beat; // from the start of the loop
    int midi;
    double beats;
};

// A melody written bar by bar: each bar a list of (MIDI note, beats); a note
// of 0 is a rest.
std::vector<Note> melody(int beatsPerBar,
                         std::initializer_list<std::initializer_list<std::pair<int, double>>> bars) {
    std::vector<Note> out;
    int bar = 0;
    for (const auto& notes : bars) {
        double beat = static_cast<double>(bar * beatsPerBar);
        for (const auto& [midi, beats] : notes) {
            if (midi > 0) out.push_back({beat, midi, beats});
            beat += beats;
        }
        ++bar;
    }
    return out;
}

struct Score {
    double bpm;
    int beatsPerBar;
    std::vector<Chord> chords; // one per bar
    double beat() const { return 60.0 / bpm; }
    double bars() const { return static_cast<double>(chords.size()); }
    double seconds() const { return bars() * beatsPerBar * beat(); }
    double at(double beats) const { return beats * beat(); }
};

// The pad under every loop: each bar's chord, held into the next one.
void padChords(Mix& m, const Score& s, int octaveShift, float gain, double cutoff) {
    for (std::size_t b = 0; b < s.chords.size(); ++b) {
        const double t0 = s.at(static_cast<double>(b) * s.beatsPerBar);
        const double dur = s.at(s.beatsPerBar) + 0.2;
        const Chord& c = s.chords[b];
        for (int k = 0; k < 3; ++k)
            pad(m, t0, midiHz(c.tone(k) + 12 * octaveShift), dur, gain, cutoff);
    }
}

// --- Sounds ---

Buf button() {
    // A soft pop: a sine that falls quickly in pitch, with a faint tick on top.
    Mix m(0.12, false);
    double phase = 0.0;
    Biquad tick = Biquad::bandPass(3500.0, 1.2);
    for (long i = 0; i < static_cast<long>(m.data.size()); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (520.0 + 560.0 * std::exp(-t / 0.011)) / kRate;
        const double body = std::sin(kTwoPi * phase) * std::exp(-t / 0.028) * std::min(1.0, t / 0.0012);
        const double click = tick(noise()) * std::exp(-t / 0.0018);
        m.add(i, static_cast<float>(body + 0.5 * click));
    }
    trim(m.data, 0.03);
    return m.data;
}

Buf paint() {
    // A short bright blip that stays pleasant at ten a second: a soft FM bell
    // high up, a touch of upward glide, gone within a tenth of a second.
    Mix m(0.14, false);
    const double f = midiHz(88); // E6
    double phase = 0.0;
    for (long i = 0; i < static_cast<long>(m.data.size()); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += f * (1.0 + 0.03 * (1.0 - std::exp(-t / 0.008))) / kRate;
        const double index = 0.9 * std::exp(-t / 0.02);
        const double y = std::sin(kTwoPi * phase + index * std::sin(kTwoPi * phase)) +
                         0.25 * std::sin(2.0 * kTwoPi * phase) * std::exp(-t / 0.02);
        m.add(i, static_cast<float>(y * std::exp(-t / 0.035) * std::min(1.0, t / 0.002)));
    }
    trim(m.data, 0.03);
    return m.data;
}

Buf fireworks() {
    // Three bursts, each followed by a spray of crackles that thins out, and
    // a few glittering sparks.
    Mix m(2.6, false);
    const std::array<double, 3> bursts = {0.0, 0.42, 0.86};
    const std::array<float, 3> loud = {1.f, 0.8f, 0.9f};
    for (std::size_t b = 0; b < bursts.size(); ++b) {
        pop(m, bursts[b], loud[b]);
        for (int k = 0; k < 55; ++k) {
            // Denser just after the burst.
            const double u = Random::value();
            const double t = bursts[b] + 0.12 + 0.9 * u * u;
            grain(m, t, Random::real(0.08f, 0.35f) * loud[b] * static_cast<float>(1.0 - 0.6 * u),
                  Random::real(0.0008f, 0.0025f));
        }
        for (int k = 0; k < 4; ++k)
            bell(m, bursts[b] + 0.15 + 0.5 * Random::value(), Random::real(2400.f, 4200.f), 0.01f, 0.05f,
                 0.06, 0.4);
    }
    addRoom(m, 0.35f, 0.8f);
    trim(m.data, 0.25);
    return m.data;
}

Buf statfly() {
    // Coins taking off: a quick run up a pentatonic scale in bright bells.
    Mix m(1.1, false);
    const std::array<int, 7> run = {79, 81, 84, 86, 88, 91, 96};
    for (std::size_t k = 0; k < run.size(); ++k)
        bell(m, 0.055 * static_cast<double>(k), midiHz(run[k]), 0.05, 0.5f + 0.05f * k, 0.18, 0.7);
    addRoom(m, 0.3f, 0.6f);
    trim(m.data, 0.2);
    return m.data;
}

Buf flystar() {
    // One coin arriving: three rising chimes, short enough to repeat.
    Mix m(0.5, false);
    const std::array<int, 3> notes = {88, 91, 96};
    for (std::size_t k = 0; k < notes.size(); ++k)
        bell(m, 0.045 * static_cast<double>(k), midiHz(notes[k]), 0.04, 0.6f, 0.12, 0.6);
    addRoom(m, 0.25f, 0.5f);
    trim(m.data, 0.12);
    return m.data;
}

Buf farewell() {
    // A happy little jingle on wooden bars: up a major triad and a bright top.
    Mix m(0.75, false);
    const std::array<std::pair<double, int>, 4> notes = {{{0.0, 79}, {0.07, 83}, {0.14, 86}, {0.21, 91}}};
    for (const auto& [t, midi] : notes)
        marimba(m, t, midiHz(midi), 0.7f, 0.16);
    bell(m, 0.21, midiHz(91), 0.1, 0.18f, 0.25, 0.5);
    addRoom(m, 0.25f, 0.5f);
    trim(m.data, 0.15);
    return m.data;
}

Buf sceneEnd() {
    // A warm close: a subdominant chord with an added ninth resolving onto the
    // tonic, pad and harp together, the top voice stepping down to the third.
    Mix m(4.2, false);
    const double change = 1.35;
    for (int midi : {53, 57, 60, 67}) // F A C + G
        pad(m, 0.0, midiHz(midi), change + 0.1, 0.22f, 1800.0, 0.08, 0.8);
    for (int midi : {48, 55, 60, 64, 67}) // C G C E G
        pad(m, change, midiHz(midi), 2.0, 0.22f, 1800.0, 0.15, 1.0);
    bass(m, 0.0, midiHz(41), change, 0.35f);
    bass(m, change, midiHz(36), 2.2, 0.4f, 2.0);
    int k = 0;
    for (int midi : {53, 57, 60, 65, 69})
        pluck(m, 0.04 * k++, midiHz(midi), 0.32f, 1.8, 0.45);
    k = 0;
    for (int midi : {48, 55, 60, 64, 67, 72})
        pluck(m, change + 0.05 * k++, midiHz(midi), 0.32f, 2.4, 0.45);
    bell(m, 0.0, midiHz(74), change - 0.1, 0.16f, 1.0, 0.5); // D, the ninth...
    bell(m, change, midiHz(76), 2.0, 0.2f, 1.4, 0.5);        // ...falls to E
    addRoom(m, 0.45f, 1.0f);
    trim(m.data, 0.6);
    return m.data;
}

// --- Play lists ---

Buf gamebgm() {
    // Calm and bright, C major: pad, a gentle plucked arpeggio, a soft bass and
    // an electric-piano melody. 8 bars at 60 bpm: 32 s.
    const Score s{
        60.0, 4, {major(60), minor(57), major(53), major(55), major(60), minor(52), major(53), major(55)}};
    Mix m(s.seconds(), true);
    padChords(m, s, 0, 0.13f, 1500.0);
    for (std::size_t b = 0; b < s.chords.size(); ++b) {
        const Chord& c = s.chords[b];
        const double bar = static_cast<double>(b) * s.beatsPerBar;
        bass(m, s.at(bar), midiHz(c.root - 12), s.at(1.9), 0.42f);
        bass(m, s.at(bar + 2), midiHz(c.tone(2) - 24), s.at(1.9), 0.3f);
        const std::array<int, 8> arp = {0, 1, 2, 3, 4, 3, 2, 1};
        for (int k = 0; k < 8; ++k)
            pluck(m, s.at(bar + 0.5 * k), midiHz(c.tone(arp[static_cast<std::size_t>(k)]) + 12), 0.13f, 1.4,
                  0.35);
    }
    const auto tune = melody(4, {{{76, 1.5}, {74, 0.5}, {72, 1}, {67, 1}},
                                 {{69, 1}, {72, 1}, {76, 2}},
                                 {{77, 1.5}, {76, 0.5}, {74, 1}, {72, 1}},
                                 {{74, 3}, {0, 1}},
                                 {{76, 1}, {79, 1}, {76, 1}, {72, 1}},
                                 {{71, 1}, {76, 1}, {79, 2}},
                                 {{81, 1.5}, {79, 0.5}, {77, 1}, {76, 1}},
                                 {{74, 2}, {71, 1}, {67, 1}}});
    for (const Note& n : tune)
        bell(m, s.at(n.beat), midiHz(n.midi), s.at(n.beats), 0.3f, 1.1, 0.8);
    addRoom(m, 0.4f, 0.8f);
    return m.data;
}

Buf forest() {
    // A woodland waltz in G: plucked guitar, a breathy flute, a dark warm pad
    // and a few birds. 12 bars of 3/4 at 72 bpm: 30 s.
    const Score s{72.0,
                  3,
                  {major(55), minor(52), major(60), major(62), major(55), minor(59), major(60), major(62),
                   minor(52), major(60), minor(57), major(62)}};
    Mix m(s.seconds(), true);
    padChords(m, s, -1, 0.11f, 900.0);
    for (std::size_t b = 0; b < s.chords.size(); ++b) {
        const Chord& c = s.chords[b];
        const double bar = static_cast<double>(b) * s.beatsPerBar;
        bass(m, s.at(bar), midiHz(c.root - 12), s.at(2.8), 0.38f, 2.0);
        const std::array<int, 6> arp = {0, 2, 1, 3, 2, 1};
        for (int k = 0; k < 6; ++k)
            pluck(m, s.at(bar + 0.5 * k), midiHz(c.tone(arp[static_cast<std::size_t>(k)])), 0.16f, 1.6, 0.4);
    }
    const auto tune = melody(3, {{{74, 2}, {71, 1}},
                                 {{67, 1}, {71, 1}, {76, 1}},
                                 {{76, 2}, {74, 1}},
                                 {{69, 3}},
                                 {{71, 1}, {74, 1}, {79, 1}},
                                 {{78, 2}, {74, 1}},
                                 {{76, 1.5}, {74, 0.5}, {72, 1}},
                                 {{74, 3}},
                                 {{79, 1}, {76, 1}, {71, 1}},
                                 {{72, 1}, {76, 1}, {79, 1}},
                                 {{81, 1.5}, {79, 0.5}, {76, 1}},
                                 {{78, 2}, {74, 1}}});
    for (const Note& n : tune)
        flute(m, s.at(n.beat), midiHz(n.midi), s.at(n.beats) - 0.05, 0.22f, 0.12);
    // Birds in the trees: a few short calls at set places of the loop.
    const std::array<double, 6> calls = {3.1, 7.9, 12.2, 17.6, 21.3, 26.8};
    for (double t : calls) {
        const double f = Random::real(2600.f, 3600.f);
        const int chirps = Random::intInclusive(2, 3);
        for (int k = 0; k < chirps; ++k)
            chirp(m, t + 0.11 * k, f, f * Random::real(1.15f, 1.4f), 0.07, 0.05f);
    }
    addRoom(m, 0.35f, 0.7f);
    return m.data;
}

Buf seaside() {
    // By the sea in F: harp arpeggios rising like spray, a sparse marimba tune,
    // an airy pad and waves. 8 bars at 64 bpm: 30 s.
    const Score s{
        64.0, 4, {major(53), minor(50), major(58), major(60), major(53), minor(57), major(58), major(60)}};
    Mix m(s.seconds(), true);
    sea(m, 0.05f, 4);
    padChords(m, s, 0, 0.09f, 1200.0);
    for (std::size_t b = 0; b < s.chords.size(); ++b) {
        const Chord& c = s.chords[b];
        const double bar = static_cast<double>(b) * s.beatsPerBar;
        bass(m, s.at(bar), midiHz(c.root - 12), s.at(3.8), 0.36f, 2.5);
        for (int k = 0; k < 8; ++k)
            pluck(m, s.at(bar + 0.5 * k), midiHz(c.tone(k % 6)), 0.15f, 2.2, 0.3);
    }
    const auto tune = melody(4, {{{72, 2}, {69, 2}},
                                 {{74, 1}, {77, 1}, {81, 2}},
                                 {{79, 2}, {77, 1}, {74, 1}},
                                 {{76, 4}},
                                 {{77, 1}, {81, 1}, {84, 2}},
                                 {{84, 1}, {81, 1}, {76, 2}},
                                 {{74, 2}, {77, 1}, {79, 1}},
                                 {{76, 2}, {72, 2}}});
    for (const Note& n : tune) {
        marimba(m, s.at(n.beat), midiHz(n.midi), 0.3f, 0.6);
        if (n.beats >= 2)
            marimba(m, s.at(n.beat + 1), midiHz(n.midi), 0.12f, 0.6); // a soft echo on long notes
    }
    addRoom(m, 0.45f, 0.9f);
    return m.data;
}

Buf farm() {
    // A cheerful farmyard in D: oom-pah bass, banjo strums on the off-beats,
    // a whistled tune and a soft shaker. 12 bars at 96 bpm: 30 s.
    const Score s{96.0,
                  4,
                  {major(62), major(55), major(62), major(57), major(62), major(55), major(57), major(62),
                   minor(59), major(55), major(57), major(57)}};
    Mix m(s.seconds(), true);
    padChords(m, s, -1, 0.06f, 1000.0);
    for (std::size_t b = 0; b < s.chords.size(); ++b) {
        const Chord& c = s.chords[b];
        const double bar = static_cast<double>(b) * s.beatsPerBar;
        const int low = c.root >= 60 ? c.root - 24 : c.root - 12;
        bass(m, s.at(bar), midiHz(low), s.at(0.8), 0.45f, 0.6);
        bass(m, s.at(bar + 2), midiHz(low + 7 - (low + 7 > 50 ? 12 : 0)), s.at(0.8), 0.38f, 0.6);
        for (double beat : {1.0, 3.0})
            for (int k = 0; k < 3; ++k)
                pluck(m, s.at(bar + beat) + 0.012 * k, midiHz(c.tone(k + 1)), 0.12f, 0.7, 0.75, 0.6);
        for (int k = 0; k < 8; ++k)
            shaker(m, s.at(bar + 0.5 * k), k % 2 ? 0.05f : 0.03f);
    }
    const auto tune = melody(4, {{{69, 0.5}, {74, 0.5}, {78, 1}, {76, 1}, {74, 1}},
                                 {{71, 1}, {74, 1}, {79, 2}},
                                 {{78, 1}, {81, 1}, {78, 1}, {74, 1}},
                                 {{76, 3}, {0, 1}},
                                 {{69, 0.5}, {74, 0.5}, {78, 1}, {76, 1}, {74, 1}},
                                 {{79, 1}, {83, 1}, {81, 1}, {79, 1}},
                                 {{78, 1}, {76, 1}, {73, 1}, {76, 1}},
                                 {{74, 3}, {0, 1}},
                                 {{74, 1}, {78, 1}, {83, 2}},
                                 {{83, 1}, {81, 1}, {79, 1}, {74, 1}},
                                 {{73, 1}, {76, 1}, {81, 2}},
                                 {{79, 1}, {78, 1}, {76, 1}, {73, 1}}});
    for (const Note& n : tune)
        flute(m, s.at(n.beat), midiHz(n.midi), s.at(n.beats) - 0.06, 0.2f, 0.06);
    addRoom(m, 0.25f, 0.5f);
    return m.data;
}

// --- Catalogue ---

struct Recipe {
    const char* name;
    bool list;
    float peak;         // normalised level; the blip that repeats while dragging sits lower
    std::uint64_t seed; // its own, so each sound stands alone
    Buf (*make)();
};

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> r = {
        {"button", false, 0.8f, 101, button},
        {"paint", false, 0.55f, 102, paint},
        {"fireworks", false, 0.89f, 103, fireworks},
        {"statfly", false, 0.75f, 104, statfly},
        {"flystar", false, 0.7f, 105, flystar},
        {"farewell", false, 0.75f, 106, farewell},
        {"scene end", false, 0.85f, 107, sceneEnd},
        {"gamebgm", true, 0.7f, 201, gamebgm},
        {"forest", true, 0.7f, 202, forest},
        {"seaside", true, 0.7f, 203, seaside},
        {"farm", true, 0.7f, 204, farm},
    };
    return r;
}

std::vector<std::string> namesOf(bool lists) {
    std::vector<std::string> out;
    for (const Recipe& r : recipes())
        if (r.list == lists) out.emplace_back(r.name);
    return out;
}

void putLE(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

} // namespace

const std::vector<std::string>& SoundSynth::soundNames() {
    static const std::vector<std::string> names = namesOf(false);
    return names;
}

const std::vector<std::string>& SoundSynth::listNames() {
    static const std::vector<std::string> names = namesOf(true);
    return names;
}

std::optional<SoundSynth::Sound> SoundSynth::entry(std::string_view name) {
    for (const Recipe& r : recipes()) {
        if (name != r.name) continue;
        Sound s;
        s.name = r.name;
        s.list = r.list;
        s.path = r.list ? fmt::format("sounds/lists/{}/1.wav", r.name) : fmt::format("sounds/{}.wav", r.name);
        s.peak = r.peak;
        return s;
    }
    return std::nullopt;
}

std::optional<SoundSynth::Sound> SoundSynth::make(std::string_view name) {
    std::optional<Sound> s = entry(name);
    if (!s) return s;
    for (const Recipe& r : recipes()) {
        if (name != r.name) continue;
        Random::seed(r.seed);
        s->samples = r.make();
        normalise(s->samples, r.peak);
    }
    return s;
}

std::vector<SoundSynth::Sound> SoundSynth::makeAll() {
    std::vector<Sound> out;
    for (const Recipe& r : recipes())
        out.push_back(*make(r.name));
    return out;
}

std::string SoundSynth::wav(std::span<const float> samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string s;
    s.reserve(44 + dataBytes);
    s += "RIFF";
    putLE(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    putLE(s, 16, 4);
    putLE(s, 1, 2); // PCM
    putLE(s, 1, 2); // mono
    putLE(s, kRate, 4);
    putLE(s, kRate * 2, 4);
    putLE(s, 2, 2);
    putLE(s, 16, 2);
    s += "data";
    putLE(s, dataBytes, 4);
    for (float v : samples) {
        const long q = std::lround(std::clamp(v, -1.f, 1.f) * 32767.f);
        putLE(s, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(q))), 2);
    }
    return s;
}

bool SoundSynth::writeAll(const fs::path& assets, Report& report, std::string& error) {
    for (const Sound& s : makeAll()) {
        const std::string bytes = wav(s.samples);
        const fs::path target = assets / s.path;
        report.bytes += bytes.size();
        {
            // What is there now, if it can be the same file at all.
            std::string now, why;
            if (FileRead::read(target, bytes.size(), now, why) == FileRead::Status::Ok && now == bytes) {
                ++report.unchanged;
                continue;
            }
        }
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        // Written beside the target and renamed over it: a reader never sees
        // half a file.
        const fs::path temp = fs::path(target).concat(".tmp");
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            error = fmt::format("{}: cannot be written", target.string());
            return false;
        }
        fs::rename(temp, target, ec);
        if (ec) {
            fs::remove(temp, ec);
            error = fmt::format("{}: cannot be replaced: {}", target.string(), ec.message());
            return false;
        }
        ++report.written;
    }
    return true;
}

} // namespace vb::voxtool
