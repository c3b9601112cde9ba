// Whole-buffer operations: mixing, fades, levels and loop-safe processing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp.hpp"

namespace soundgen {

// Adds src * gain into dst starting at offset; whatever would land past the
// end of dst is dropped.
void addAt(Buffer& dst, std::size_t offset, const Buffer& src, double gain = 1.0);

double peakOf(const Buffer& b);
double meanOf(const Buffer& b);
double rmsOf(const Buffer& b);
void removeDc(Buffer& b);
// Scales to a given RMS, so layers keep their balance whatever their filters do.
void setRms(Buffer& b, double rms);
void scale(Buffer& b, double gain);
// Scales so the largest magnitude sits at dbfs; silent buffers stay silent.
void normalisePeak(Buffer& b, double dbfs);
// Soft clipper on a peak-normalised copy: rounds off the needle peaks of
// noisy hits so they stop dictating the level of the whole mix.
void saturate(Buffer& b, double drive);
// Raised-cosine fades so a sound never starts or stops on a step.
void fadeIn(Buffer& b, double seconds);
void fadeOut(Buffer& b, double seconds);

// Finishing chain for one-shot effects: rumble and DC out, fades, -1 dBFS.
void finishEffect(Buffer& b, double fadeInSeconds, double fadeOutSeconds);

// A buffer that wraps indices around its length: a note that rings past the
// end of a music loop continues at its start, exactly as it will when the
// game plays the loop again.
class LoopBuffer {
public:
    explicit LoopBuffer(std::size_t length) : data_(length, 0.0f) {}
    void add(std::int64_t index, double v);
    std::size_t size() const { return data_.size(); }
    Buffer& data() { return data_; }
    const Buffer& data() const { return data_; }

private:
    Buffer data_;
};

// Runs a stateful processor over a loop twice and keeps the second pass, so
// the filter or reverb state at the loop's start is what its end left behind.
template <typename Process>
Buffer processLooped(const Buffer& in, Process&& process) {
    Buffer out(in.size(), 0.0f);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = static_cast<float>(process(static_cast<double>(in[i])));
    }
    return out;
}

}  // namespace soundgen
