/*
 * Parses the compact text notation for chords, melodies, bass lines and drum steps into events
 * placed on a sixteenth-note grid. Melodies, chords and bass lines are split into words first,
 * while step patterns are read character by character. Malformed text throws std::runtime_error.
 * Chords, bass and step patterns repeat to fill the requested bars, but a melody must fill them
 * exactly.
 */
#include "pattern.hpp"

#include <charconv>
#include <stdexcept>

namespace soundgen {

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view token) {
    throw std::runtime_error(std::string(what) + " '" + std::string(token) + "'");
}

// Whitespace-separated words, with every '|' as a word of its own.
std::vector<std::string_view> tokens(std::string_view text) {
    // The words are views into text, so they are valid only as long as its characters are.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            ++i;
        } else if (c == '|') {
            out.push_back(text.substr(i, 1));
            ++i;
        } else {
            std::size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n' && text[j] != '|') ++j;
            out.push_back(text.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

int parseInt(std::string_view s, std::string_view token) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole string must be consumed, so "3x" and an empty string both fail. A minus sign is
    // accepted, which octave -1 needs; callers check the range.
    if (ec != std::errc{} || end != s.data() + s.size()) fail("bad number in", token);
    return v;
}

// Letter plus optional sharp or flat; consumes them from s. Cb gives -1 and
// B# gives 12 so octave arithmetic stays right.
int parsePitchClass(std::string_view& s, std::string_view token) {
    // Indexed from 'A', while the values count semitones from C: 'C' - 'A' is 2, which gives 0.
    static constexpr int kClass[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.empty() || s[0] < 'A' || s[0] > 'G') fail("expected a note letter in", token);
    int pc = kClass[s[0] - 'A'];
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '#') {
        ++pc;
        s.remove_prefix(1);
    } else if (!s.empty() && s[0] == 'b') {
        --pc;
        s.remove_prefix(1);
    }
    return pc;
}

struct Timed {
    std::string_view what;
    int length;
};

// "E5/3" -> {"E5", 3}.
Timed splitLength(std::string_view token) {
    const std::size_t slash = token.find('/');
    // A slash at position 0 would mean an empty name, so it is refused along with a missing slash.
    if (slash == std::string_view::npos || slash == 0) fail("expected name/length, got", token);
    const int length = parseInt(token.substr(slash + 1), token);
    if (length <= 0) fail("length must be positive in", token);
    return {token.substr(0, slash), length};
}

}  // namespace

int parseNoteName(std::string_view name) {
    std::string_view s = name;
    const int pc = parsePitchClass(s, name);
    const int octave = parseInt(s, name);
    if (octave < -1 || octave > 9) fail("note out of range", name);
    // Octave -1 starts at MIDI 0, so E5 is 6 * 12 + 4 = 76 and Cb4 is 60 - 1 = 59.
    const int midi = (octave + 1) * 12 + pc;
    // The octave check alone is not enough: Cb-1 comes to -1 and G#9 to 128.
    if (midi < 0 || midi > 127) fail("note out of range", name);
    return midi;
}

Chord parseChord(std::string_view symbol) {
    std::string_view s = symbol;
    Chord c;
    // Folds Cb from -1 to 11 and B# from 12 to 0. A chord root has no octave to carry them into.
    c.root = (parsePitchClass(s, symbol) + 12) % 12;
    if (s.empty()) c.intervals = {0, 4, 7};
    else if (s == "m") c.intervals = {0, 3, 7};
    else if (s == "7") c.intervals = {0, 4, 7, 10};
    else if (s == "m7") c.intervals = {0, 3, 7, 10};
    else if (s == "maj7") c.intervals = {0, 4, 7, 11};
    else if (s == "sus4") c.intervals = {0, 5, 7};
    else if (s == "sus2") c.intervals = {0, 2, 7};
    else fail("unknown chord", symbol);
    return c;
}

std::vector<Chord> parseProgression(std::string_view text, int bars) {
    // Starts with one open bar, and each '|' opens another. A leading, trailing or doubled bar
    // line therefore leaves an empty bar, which is rejected below.
    std::vector<std::vector<Chord>> perBar(1);
    for (std::string_view t : tokens(text)) {
        if (t == "|") perBar.emplace_back();
        else perBar.back().push_back(parseChord(t));
    }
    for (const auto& bar : perBar) {
        if (bar.empty()) throw std::runtime_error("empty bar in chord progression");
        // Leaves 1, 2, 4, 8 or 16 chords per bar, so the span below is a whole number of steps.
        if (kStepsPerBar % static_cast<int>(bar.size()) != 0) throw std::runtime_error("chords do not divide a bar evenly");
    }
    if (bars <= 0 || static_cast<int>(perBar.size()) > bars) throw std::runtime_error("chord progression longer than the song");
    std::vector<Chord> steps;
    steps.reserve(static_cast<std::size_t>(bars * kStepsPerBar));
    for (int bar = 0; bar < bars; ++bar) {
        const auto& chords = perBar[static_cast<std::size_t>(bar) % perBar.size()];
        const int span = kStepsPerBar / static_cast<int>(chords.size());
        // Writes one chord per step. With two chords the span is 8, so steps 0 to 7 take the first
        // and 8 to 15 the second.
        for (int s = 0; s < kStepsPerBar; ++s) steps.push_back(chords[static_cast<std::size_t>(s / span)]);
    }
    return steps;
}

std::vector<NoteEvent> parseMelody(std::string_view text, int bars) {
    std::vector<NoteEvent> out;
    int pos = 0;
    for (std::string_view t : tokens(text)) {
        if (t == "|") {
            // Bar lines are only a check on the running total; leaving one out changes nothing.
            if (pos % kStepsPerBar != 0) fail("bar line off the bar grid after", std::to_string(pos) + " steps");
            continue;
        }
        const Timed n = splitLength(t);
        // Rests yield no event but still move pos forward.
        if (n.what != "r") out.push_back({pos, n.length, parseNoteName(n.what)});
        pos += n.length;
    }
    if (pos != bars * kStepsPerBar) {
        throw std::runtime_error("melody fills " + std::to_string(pos) + " steps, the song has " + std::to_string(bars * kStepsPerBar));
    }
    return out;
}

std::vector<DegreeEvent> parseDegrees(std::string_view text, int bars) {
    std::vector<DegreeEvent> bar;
    int pos = 0;
    for (std::string_view t : tokens(text)) {
        // A bar line has no slash and so fails here: the bass text is a single bar with no '|'.
        const Timed n = splitLength(t);
        if (n.what.size() != 1) fail("bad degree in", t);
        const char d = n.what[0];
        if (d != 'r' && d != 'R' && d != '3' && d != '5' && d != '7' && d != '8') fail("bad degree in", t);
        if (d != 'r') bar.push_back({pos, n.length, d});
        pos += n.length;
    }
    if (pos != kStepsPerBar) throw std::runtime_error("bass bar fills " + std::to_string(pos) + " steps instead of a bar");
    std::vector<DegreeEvent> out;
    for (int b = 0; b < bars; ++b) {
        for (DegreeEvent e : bar) {
            // e is a copy, so the pattern bar keeps its own positions for the next round.
            e.step += b * kStepsPerBar;
            out.push_back(e);
        }
    }
    return out;
}

std::vector<Hit> parseSteps(std::string_view text, int bars) {
    std::vector<std::string> bodies;
    std::size_t start = 0;
    // Uses <= so that empty text, or the nothing after a final '|', is still read as a segment and
    // fails the 16-step check.
    while (start <= text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string_view::npos) end = text.size();
        std::string body;
        int repeat = 1;
        std::string_view seg = text.substr(start, end - start);
        const std::size_t star = seg.find('*');
        // Splits off a repeat count, as in "x...x...x...x...*11". Trailing spaces are trimmed
        // because parseInt accepts no leftovers.
        if (star != std::string_view::npos) {
            std::string_view count = seg.substr(star + 1);
            while (!count.empty() && count.back() == ' ') count.remove_suffix(1);
            repeat = parseInt(count, seg);
            if (repeat <= 0) fail("repeat must be positive in", seg);
            seg = seg.substr(0, star);
        }
        for (char c : seg) {
            if (c == ' ') continue;
            if (c != 'X' && c != 'x' && c != 'o' && c != '-' && c != '.') fail("bad step character in", seg);
            body.push_back(c);
        }
        if (static_cast<int>(body.size()) != kStepsPerBar) fail("a bar needs 16 steps:", seg);
        for (int r = 0; r < repeat; ++r) bodies.push_back(body);
        start = end + 1;
    }
    if (bars <= 0 || static_cast<int>(bodies.size()) > bars) throw std::runtime_error("step pattern longer than the song");

    std::vector<Hit> out;
    // Tells whether a '-' has a note to extend. It is not reset at bar lines, so a note can be
    // held into the next bar.
    bool holding = false;
    for (int b = 0; b < bars; ++b) {
        const std::string& body = bodies[static_cast<std::size_t>(b) % bodies.size()];
        for (int s = 0; s < kStepsPerBar; ++s) {
            const char c = body[static_cast<std::size_t>(s)];
            if (c == '-') {
                // In "x-.x" the first hit gets length 2 and the second starts at step 3 with
                // length 1. A '-' after a rest does nothing.
                if (holding && !out.empty()) ++out.back().length;
                continue;
            }
            holding = false;
            if (c == '.') continue;
            const double v = c == 'X' ? 1.0 : c == 'x' ? 0.8 : 0.45;
            out.push_back({b * kStepsPerBar + s, 1, v});
            holding = true;
        }
    }
    return out;
}

// Reads the degree from the chord's own intervals, so '3' gives 3 semitones on a minor chord and 4
// on a major one.
int degreeInterval(const Chord& chord, char degree) {
    const auto& iv = chord.intervals;
    switch (degree) {
        case '3': return iv.size() > 1 ? iv[1] : 4;
        case '5': return iv.size() > 2 ? iv[2] : 7;
        // A chord without a seventh plays the octave instead.
        case '7': return iv.size() > 3 ? iv[3] : 12;
        case '8': return 12;
        default: return 0;
    }
}

}  // namespace soundgen
