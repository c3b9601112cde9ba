// artgen OUTDIR: draws every sprite of the game as SVG into OUTDIR.
#include <exception>
#include <iostream>
#include <string_view>

#include "art.hpp"

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]).empty()) {
        std::cerr << "usage: artgen OUTDIR\n";
        return 2;
    }
    try {
        const int written = artgen::writeAll(argv[1]);
        std::cout << "artgen: " << artgen::catalog().size() << " pictures, " << written
                  << " rewritten in " << argv[1] << '\n';
    } catch (const std::exception& e) {
        std::cerr << "artgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
