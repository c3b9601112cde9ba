/*
 * Measures, scales, fades and mixes whole sample buffers in place, and adds single samples into a
 * loop with index wrapping. The level setters measure first and then go through scale.
 * finishEffect chains filter, DC removal, fades and peak level for one-shot sounds.
 */
#include "mix.hpp"

#include <algorithm>
#include <cmath>

namespace soundgen {

void addAt(Buffer& dst, std::size_t offset, const Buffer& src, double gain) {
    // Must come first: with offset past the end, the unsigned subtraction below would wrap to a
    // huge count.
    if (offset >= dst.size()) return;
    const std::size_t n = std::min(src.size(), dst.size() - offset);
    for (std::size_t i = 0; i < n; ++i) dst[offset + i] += static_cast<float>(gain * src[i]);
}

double peakOf(const Buffer& b) {
    double p = 0.0;
    for (float s : b) p = std::max(p, static_cast<double>(std::abs(s)));
    return p;
}

double meanOf(const Buffer& b) {
    if (b.empty()) return 0.0;
    double sum = 0.0;
    for (float s : b) sum += s;
    return sum / static_cast<double>(b.size());
}

double rmsOf(const Buffer& b) {
    if (b.empty()) return 0.0;
    double sum = 0.0;
    for (float s : b) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(b.size()));
}

void setRms(Buffer& b, double rms) {
    const double r = rmsOf(b);
    // Near-silent buffers are left alone, which also avoids dividing by zero.
    if (r <= 1e-12) return;
    scale(b, rms / r);
}

void removeDc(Buffer& b) {
    const double m = meanOf(b);
    for (float& s : b) s = static_cast<float>(s - m);
}

void scale(Buffer& b, double gain) {
    for (float& s : b) s = static_cast<float>(s * gain);
}

void normalisePeak(Buffer& b, double dbfs) {
    const double p = peakOf(b);
    if (p <= 1e-12) return;
    scale(b, dbToGain(dbfs) / p);
}

// Normalising first makes drive act the same at any input level, but the old level is lost. With
// drive 2.5, a sample of 0.5 becomes tanh(1.25) / tanh(2.5), about 0.86, while 1 stays 1.
void saturate(Buffer& b, double drive) {
    normalisePeak(b, 0.0);
    const double norm = std::tanh(drive);
    for (float& s : b) s = static_cast<float>(std::tanh(drive * s) / norm);
}

void fadeIn(Buffer& b, double seconds) {
    const std::size_t n = std::min(samplesFor(seconds), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n);
        b[i] = static_cast<float>(b[i] * 0.5 * (1.0 - std::cos(kPi * u)));
    }
}

void fadeOut(Buffer& b, double seconds) {
    const std::size_t n = std::min(samplesFor(seconds), b.size());
    const std::size_t start = b.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        // Reaches exactly zero on the final sample.
        const double u = static_cast<double>(i + 1) / static_cast<double>(n);
        b[start + i] = static_cast<float>(b[start + i] * 0.5 * (1.0 + std::cos(kPi * u)));
    }
}

void finishEffect(Buffer& b, double fadeInSeconds, double fadeOutSeconds) {
    // Phone speakers cannot play below ~30 Hz anyway; what is there only
    // eats headroom and pushes the cone off centre.
    Biquad hp;
    hp.set(Biquad::Type::Highpass, 25.0, 0.707);
    for (float& s : b) s = static_cast<float>(hp.process(s));
    // The mean goes before the fades, as subtracting it later would lift the faded ends off zero.
    // The peak level comes last because the earlier steps can change it.
    removeDc(b);
    fadeIn(b, fadeInSeconds);
    fadeOut(b, fadeOutSeconds);
    normalisePeak(b, -1.0);
}

void LoopBuffer::add(std::int64_t index, double v) {
    if (data_.empty()) return;
    const auto n = static_cast<std::int64_t>(data_.size());
    // The second modulo handles negative remainders: with n = 100, index -1 gives 99 and 250 gives
    // 50.
    const std::int64_t i = ((index % n) + n) % n;
    data_[static_cast<std::size_t>(i)] += static_cast<float>(v);
}

}  // namespace soundgen
