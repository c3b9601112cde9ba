// artgen OUTDIR: draws every sprite of the game as SVG into OUTDIR.
// artgen --app-icons OUTDIR: draws the page's home-screen icons there instead.
#include <exception>
#include <iostream>
#include <string_view>

#include "art.hpp"

int main(int argc, char** argv) {
    const bool icons = argc == 3 && std::string_view(argv[1]) == "--app-icons";
    if ((argc != 2 && !icons) || std::string_view(argv[argc - 1]).empty()) {
        std::cerr << "usage: artgen [--app-icons] OUTDIR\n";
        return 2;
    }
    try {
        if (icons) {
            const int written = artgen::writeAll(argv[2], artgen::appIcons());
            std::cout << "artgen: " << artgen::appIcons().size() << " icons, " << written << " rewritten in "
                      << argv[2] << '\n';
            return 0;
        }
        const int written = artgen::writeAll(argv[1]);
        std::cout << "artgen: " << artgen::catalog().size() << " pictures, " << written
                  << " rewritten in " << argv[1] << '\n';
    } catch (const std::exception& e) {
        std::cerr << "artgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
