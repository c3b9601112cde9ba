// soundgen OUTDIR: renders every game sound into OUTDIR as 16-bit mono WAV.
// Run by the build; the output is the same, byte for byte, on every run.
#include <exception>
#include <iostream>
#include <string>

#include "catalogue.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: soundgen OUTDIR\n";
        return 2;
    }
    try {
        std::string error;
        if (!soundgen::writeAll(argv[1], error)) {
            std::cerr << "soundgen: " << error << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "soundgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
