/*
 * Renders drum hits, synth notes and effects one event at a time, adding each frame into a Mixer
 * at an offset from sampleAt of the event's start. Every function builds a Route (bus, level, pan,
 * delay send, reverb send), turns its duration into a frame count, and creates fresh Oscillator
 * and Svf state, so events never share phase or filter memory. What they can share is the Noise
 * passed in: each noise.next() or noise.unit() advances it, so changing the order or number of
 * calls changes the noise heard in every later event. Hits with a fixed length end through
 * tailFade; notes end through their Adsr.
 */
#include "instruments.hpp"

#include <algorithm>
#include <cmath>

namespace q9music {

namespace {

using Bus = Route::Bus;

// Time in seconds since the event's first frame, the clock that every envelope below runs on.
double seconds(std::size_t frame) { return static_cast<double>(frame) / kRate; }

// Linear fade over the last few milliseconds so a hard stop never clicks.
double tailFade(std::size_t j, std::size_t length, std::size_t fade)
{
    // Example with length 100 and fade 10: frame 90 gives 1.0, 95 gives 0.5 and 99 gives 0.1, so
    // the last frame is never fully silent. A fade of 0 always returns 1.0. A fade longer than the
    // event starts below 1 from frame 0.
    return j + fade > length ? static_cast<double>(length - j) / fade : 1.0;
}

} // namespace

void kick(Mixer& mix, Noise& noise, double t, double level, const KickShape& k)
{
    const Route route = Route::make(Bus::Drums, level, 0.0, 0.0, 0.0);
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(k.length);
    const std::size_t fade = sampleAt(0.008);
    // Dividing by tanh(drive) brings a full-scale sine back to a peak of 1 after saturation, so
    // drive changes the tone but not the peak level.
    const double norm = 1.0 / std::tanh(k.drive);
    Oscillator body;
    Svf clickFilter;
    clickFilter.set(3000.0, 0.7);
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        // Pitch falls from startHz towards endHz with time constant sweepTime; after one sweepTime
        // it is still about 37% of the way down from startHz.
        const double hz = k.endHz + (k.startHz - k.endHz) * std::exp(-tt / k.sweepTime);
        // A 0.8 ms linear ramp in front of the exponential decay keeps the onset from clicking.
        const double amp = std::min(1.0, tt / 0.0008) * std::exp(-tt / k.decayTime);
        double s = std::tanh(k.drive * amp * body.sine(hz / kRate)) * norm;
        // The noise click is added after the tanh stage, so drive does not distort it. It dies
        // with a 3 ms time constant.
        s += clickFilter.high(noise.next()) * k.click * std::exp(-tt / 0.003);
        mix.add(route, start + j, static_cast<float>(s * tailFade(j, length, fade)));
    }
}

void snare(Mixer& mix, Noise& noise, double t, double level, double reverb)
{
    const Route route = Route::make(Bus::Drums, level, 0.05, 0.0, reverb);
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(0.32);
    const std::size_t fade = sampleAt(0.01);
    Oscillator tone;
    Svf band, high;
    band.set(3200.0, 0.9);
    high.set(1500.0, 0.7);
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        const double attack = std::min(1.0, tt / 0.0005);
        // Body pitch drops from 265 Hz to 175 Hz within a few tens of milliseconds.
        const double hz = 175.0 + 90.0 * std::exp(-tt / 0.012);
        const double body = 0.55 * tone.sine(hz / kRate) * std::exp(-tt / 0.05);
        const double n = noise.next();
        // Both filters read the same noise sample, so band and high parts stay correlated. The
        // rattle outlasts the 50 ms body with its 110 ms decay.
        const double rattle = (0.7 * band.band(n) + 0.3 * high.high(n)) * std::exp(-tt / 0.11);
        mix.add(route, start + j, static_cast<float>(attack * (body + rattle) * tailFade(j, length, fade)));
    }
}

void clap(Mixer& mix, Noise& noise, double t, double level)
{
    const Route route = Route::make(Bus::Drums, level, -0.1, 0.0, 0.35);
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(0.35);
    const std::size_t fade = sampleAt(0.01);
    Svf band;
    band.set(1250.0, 1.8);
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        // Three quick bursts, then the room tail: the shape of hands.
        double env;
        // fmod restarts the decay every 9.5 ms, giving bursts at 0, 9.5 and 19 ms. At 28 ms the
        // tail takes over, starting again at full level.
        if (tt < 0.028)
            env = std::exp(-std::fmod(tt, 0.0095) / 0.0028);
        else
            env = std::exp(-(tt - 0.028) / 0.075);
        const double s = 1.6 * band.band(noise.next()) * env;
        mix.add(route, start + j, static_cast<float>(s * tailFade(j, length, fade)));
    }
}

void hat(Mixer& mix, Noise& noise, double t, double level, double decay, double pan)
{
    const Route route = Route::make(Bus::Drums, level, pan, 0.0, 0.08);
    const std::size_t start = sampleAt(t);
    // Seven decay constants bring the envelope to about e^-7, near silence, before the cut. The
    // 1.2 s cap shortens longer settings, for example decay 0.2 would give 1.4 s.
    const std::size_t length = sampleAt(std::min(decay * 7.0, 1.2));
    const std::size_t fade = sampleAt(0.005);
    Svf high, shimmer;
    high.set(7500.0, 0.9);
    shimmer.set(11000.0, 2.0);
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        const double n = noise.next();
        const double s =
            (0.42 * high.high(n) + 0.22 * shimmer.band(n)) * std::min(1.0, tt / 0.0003) * std::exp(-tt / decay);
        mix.add(route, start + j, static_cast<float>(s * tailFade(j, length, fade)));
    }
}

void crash(Mixer& mix, Noise& noise, double t, double level)
{
    const Route route = Route::make(Bus::Drums, level, 0.0, 0.0, 0.2);
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(3.0);
    const std::size_t fade = sampleAt(0.05);
    // Separate filters and two noise draws per frame make left and right independent. The slightly
    // different band centres widen the image further.
    Svf highL, highR, bandL, bandR;
    highL.set(4800.0, 0.8);
    highR.set(4800.0, 0.8);
    bandL.set(7800.0, 1.5);
    bandR.set(8300.0, 1.5);
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        // A 80 ms initial burst sits over a 0.9 s wash, and tailFade is folded into the envelope
        // itself.
        const double env = std::min(1.0, tt / 0.001) * (0.2 * std::exp(-tt / 0.08) + 0.4 * std::exp(-tt / 0.9)) *
                           tailFade(j, length, fade);
        const double nl = noise.next();
        const double nr = noise.next();
        const double l = (highL.high(nl) + 0.6 * bandL.band(nl)) * env;
        const double r = (highR.high(nr) + 0.6 * bandR.band(nr)) * env;
        mix.addSides(route, start + j, static_cast<float>(l), static_cast<float>(r));
    }
}

void riser(Mixer& mix, Noise& noise, double t0, double t1, double lowHz, double highHz, double level)
{
    const Route route = Route::make(Bus::Music, level, 0.0, 0.0, 0.3);
    const std::size_t start = sampleAt(t0);
    const std::size_t length = sampleAt(t1 - t0);
    const std::size_t fade = sampleAt(0.012);
    Svf left, right;
    for (std::size_t j = 0; j < length; ++j) {
        const double x = static_cast<double>(j) / length;
        // The filter is retuned every 16 frames. The sweep is exponential: halfway from 200 Hz to
        // 3200 Hz gives 800 Hz. The right channel sits 6% higher.
        if (j % 16 == 0) {
            const double hz = lowHz * std::pow(highHz / lowHz, x);
            left.set(hz, 2.5);
            right.set(hz * 1.06, 2.5);
        }
        // Quadratic swell: a quarter of full level halfway through, full level at the end.
        const double env = x * x * tailFade(j, length, fade);
        const double l = left.band(noise.next()) * env;
        const double r = right.band(noise.next()) * env;
        mix.addSides(route, start + j, static_cast<float>(l), static_cast<float>(r));
    }
}

void bassNote(Mixer& mix, double t, double held, int note, double level, const BassTone& tone)
{
    const Route route = Route::make(tone.bus, level, 0.0, 0.0, 0.0);
    // Length comes from the Adsr for the held time, so the 30 ms release plays out after the note
    // is let go.
    const Adsr env{0.003, tone.decay, tone.sustain, 0.03};
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(env.length(held));
    const double dt = midiHz(note) / kRate;
    Oscillator sawA, sawB, body;
    // The phase offset and the 0.35% detune make the two saws beat slowly instead of summing to
    // one louder saw.
    sawB.phase = 0.37;
    Svf filter;
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        if (j % 16 == 0)
            filter.set(tone.cutoff + tone.envelope * std::exp(-tt / tone.envTime), tone.resonance);
        const double raw = 0.55 * sawA.saw(dt) + 0.45 * sawB.saw(dt * 1.0035);
        const double s = filter.low(raw) + tone.sub * body.sine(dt);
        mix.add(route, start + j, static_cast<float>(s * env.at(tt, held)));
    }
}

void chipNote(Mixer& mix, double t, double held, int note, double level, double duty, double pan, double delaySend,
              double highPass)
{
    const Route route = Route::make(Bus::Music, level, pan, delaySend, 0.05);
    const Adsr env{0.002, 0.07, 0.55, 0.025};
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(env.length(held));
    const double dt = midiHz(note) / kRate;
    Oscillator osc;
    OnePole soften;
    soften.set(9000.0);
    Svf lowCut;
    // The filter gets a 20 Hz setting even when highPass is 0, but the loop only runs it when
    // highPass is positive.
    lowCut.set(highPass > 0.0 ? highPass : 20.0, 0.7071);
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        double s = soften.low(osc.pulse(dt, duty));
        if (highPass > 0.0)
            s = lowCut.high(s);
        mix.add(route, start + j, static_cast<float>(s * env.at(tt, held)));
    }
}

void padNote(Mixer& mix, Noise& noise, double t, double held, int note, double level,
             const std::function<double(double)>& cutoff, double attack, double release, double highPass)
{
    const Route route = Route::make(Bus::Music, level, 0.0, 0.0, 0.28);
    const Adsr env{attack, 0.8, 0.85, release};
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(env.length(held));
    const double hz = midiHz(note);
    // A detune of ±0.11 semitone is a frequency ratio of about 1.0064, spreading the outer saws
    // around the centre one.
    const double dtLeft = hz * std::pow(2.0, -0.11 / 12.0) / kRate;
    const double dtMid = hz / kRate;
    const double dtRight = hz * std::pow(2.0, 0.11 / 12.0) / kRate;
    Oscillator left, mid, right;
    // Random start phases stop repeated notes from sounding identical. They take three values from
    // the shared noise sequence.
    left.phase = noise.unit();
    mid.phase = noise.unit();
    right.phase = noise.unit();
    Svf lowL, lowR, highL, highR;
    // The high-pass never goes below 20 Hz, though it is only applied when highPass is positive.
    highL.set(std::max(highPass, 20.0), 0.7071);
    highR.set(std::max(highPass, 20.0), 0.7071);
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        if (j % 32 == 0) {
            // The callback receives song time (t + tt), not time within the note, so overlapping
            // notes follow one shared sweep. The right cutoff is 3% higher.
            const double hzCut = cutoff(t + tt);
            lowL.set(hzCut, 0.9);
            lowR.set(hzCut * 1.03, 0.9);
        }
        const double m = 0.6 * mid.saw(dtMid);
        double l = lowL.low(left.saw(dtLeft) + m);
        double r = lowR.low(right.saw(dtRight) + m);
        if (highPass > 0.0) {
            l = highL.high(l);
            r = highR.high(r);
        }
        const double e = env.at(tt, held);
        mix.addSides(route, start + j, static_cast<float>(l * e), static_cast<float>(r * e));
    }
}

void stab(Mixer& mix, Noise& noise, double t, const std::vector<int>& notes, double level, double length)
{
    const Route route = Route::make(Bus::Music, level, 0.0, 0.2, 0.45);
    const Adsr env{0.002, 0.14, 0.3, 0.18};
    const std::size_t start = sampleAt(t);
    const std::size_t frames = sampleAt(env.length(length));
    static constexpr int kVoices = 5;
    static constexpr double kDetune[kVoices] = {-0.2, -0.09, 0.0, 0.1, 0.21};
    static constexpr double kPan[kVoices] = {-0.9, -0.45, 0.0, 0.45, 0.9};
    // Oscillators are stored note-major at index n * kVoices + v, which is why k % kVoices below
    // recovers the voice for its pan.
    std::vector<Oscillator> osc(notes.size() * kVoices);
    std::vector<double> dt(osc.size());
    for (std::size_t n = 0; n < notes.size(); ++n)
        for (int v = 0; v < kVoices; ++v) {
            osc[n * kVoices + v].phase = noise.unit();
            dt[n * kVoices + v] = midiHz(notes[n] + kDetune[v]) / kRate;
        }
    Svf lowL, lowR;
    for (std::size_t j = 0; j < frames; ++j) {
        const double tt = seconds(j);
        if (j % 16 == 0) {
            // Cutoff starts near 7350 Hz and falls towards 350 Hz with a 90 ms time constant.
            const double hz = 350.0 + 7000.0 * std::exp(-tt / 0.09);
            lowL.set(hz, 1.3);
            lowR.set(hz, 1.3);
        }
        double l = 0.0, r = 0.0;
        for (std::size_t k = 0; k < osc.size(); ++k) {
            const double s = osc[k].saw(dt[k]);
            // Linear pan law: pan -0.9 gives p = 0.05, sending 95% to the left.
            const double p = (kPan[k % kVoices] + 1.0) * 0.5;
            l += s * (1.0 - p);
            r += s * p;
        }
        // Scaling by the square root of the oscillator count keeps chord loudness roughly even.
        // Three notes make 15 saws, divided by about 3.87.
        const double e = env.at(tt, length) / std::sqrt(static_cast<double>(osc.size()));
        mix.addSides(route, start + j, static_cast<float>(lowL.low(l) * e), static_cast<float>(lowR.low(r) * e));
    }
}

void bell(Mixer& mix, double t, int note, double level, double pan)
{
    const Route route = Route::make(Bus::Music, level, pan, 0.35, 0.5);
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(3.2);
    const std::size_t fade = sampleAt(0.2);
    const double hz = midiHz(note);
    double carrier = 0.0, modulator = 0.0;
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        // The modulation index falls from 2.45 to 0.25. With the modulator at 3.5 times the
        // carrier, the partials are inharmonic, so the strike is bright and the ring mellow.
        const double index = 2.2 * std::exp(-tt / 0.22) + 0.25;
        const double s = std::sin(kTwoPi * carrier + index * std::sin(kTwoPi * modulator));
        carrier += hz / kRate;
        modulator += 3.5 * hz / kRate;
        // Both phases are wrapped into [0, 1) each frame to keep precision over the 3.2 s length.
        carrier -= std::floor(carrier);
        modulator -= std::floor(modulator);
        const double env = std::min(1.0, tt / 0.002) * std::exp(-tt / 0.9) * tailFade(j, length, fade);
        mix.add(route, start + j, static_cast<float>(s * env));
    }
}

void leadLine(Mixer& mix, const std::vector<LeadNote>& line, double level)
{
    const Route route = Route::make(Bus::Lead, level, 0.0, 0.32, 0.22);
    const Adsr env{0.008, 0.25, 0.72, 0.14};
    for (std::size_t i = 0; i < line.size(); ++i) {
        const LeadNote& n = line[i];
        double from = n.note;
        // A note that starts within 1 µs of the previous note's end glides from that pitch. It
        // still gets fresh oscillators and a new attack.
        if (i > 0 && std::fabs(line[i - 1].t + line[i - 1].held - n.t) < 1e-6)
            from = line[i - 1].note;
        const std::size_t start = sampleAt(n.t);
        const std::size_t length = sampleAt(env.length(n.held));
        Oscillator sawA, sawB, sub;
        sawB.phase = 0.5;
        Svf filter;
        for (std::size_t j = 0; j < length; ++j) {
            const double tt = seconds(j);
            // Vibrato of 0.16 semitone at 5.3 Hz fades in between 0.22 s and 0.52 s into the note.
            const double vibrato = 0.16 * std::sin(kTwoPi * 5.3 * tt) * std::clamp((tt - 0.22) / 0.3, 0.0, 1.0);
            const double pitch = n.note + (from - n.note) * std::exp(-tt / 0.035) + vibrato;
            // Pitch is a fractional note number that changes every frame (glide plus vibrato), so
            // it is turned into a phase step here, with note 69 at 440 Hz.
            const double dt = 440.0 * std::exp2((pitch - 69.0) / 12.0) / kRate;
            if (j % 16 == 0)
                filter.set(1500.0 + 3800.0 * std::exp(-tt / 0.18), 1.4);
            // The sub is a square wave one octave below the note, added before the filter.
            const double raw = 0.5 * sawA.saw(dt * 1.004) + 0.5 * sawB.saw(dt * 0.996) + 0.3 * sub.pulse(dt * 0.5, 0.5);
            mix.add(route, start + j, static_cast<float>(filter.low(raw) * env.at(tt, n.held)));
        }
    }
}

void boom(Mixer& mix, double t, double hz, double level, double decay)
{
    const Route route = Route::make(Bus::Drums, level, 0.0, 0.0, 0.0);
    const std::size_t start = sampleAt(t);
    const std::size_t length = sampleAt(decay * 6.0);
    const std::size_t fade = sampleAt(0.05);
    Oscillator osc;
    for (std::size_t j = 0; j < length; ++j) {
        const double tt = seconds(j);
        // Pitch starts 60% above hz and falls with a 50 ms time constant. The length covers six
        // decay constants.
        const double f = hz * (1.0 + 0.6 * std::exp(-tt / 0.05));
        const double env = std::min(1.0, tt / 0.002) * std::exp(-tt / decay) * tailFade(j, length, fade);
        mix.add(route, start + j, static_cast<float>(osc.sine(f / kRate) * env));
    }
}

} // namespace q9music
