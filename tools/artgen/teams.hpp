// The six national sides: identifiers used in file names, display names and
// the colours each team's pictures are built from.
#pragma once

#include <array>
#include <string_view>

#include "svg.hpp"

namespace artgen {

struct Kit {
    Rgb shirt;
    Rgb trim;    // collar and cuffs
    Rgb accent;  // shoulder flash, crest, boot stripe
    Rgb number;  // shirt number
    Rgb shorts;
    Rgb shortsTrim;
    Rgb socks;
    Rgb sockBand;
};

struct TeamInfo {
    std::string_view id;    // file-name form
    std::string_view name;  // as printed on plates
    Kit kit;
    Rgb plate;      // name-plate body
    Rgb plateRim;   // name-plate border
    Rgb plateText;  // name-plate lettering
};

const std::array<TeamInfo, 6>& teams();

}  // namespace artgen
