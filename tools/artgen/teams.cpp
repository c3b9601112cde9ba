/*
 * Holds the fixed colour and name table for the six sides and hands it out by reference through
 * one function.
 */
#include "teams.hpp"

namespace artgen {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::array<TeamInfo, 6>& teams() {
    // Values are matched to fields by position: eight kit colours from shirt to sockBand, then
    // plate, plateRim and plateText, so reordering the structs silently recolours teams. Entries
    // are sorted by id. The array size is repeated in the header; a seventh entry will not compile
    // until both change, and a missing one leaves an empty id.
    static const std::array<TeamInfo, 6> all = {{
        {"japan", "JAPAN",
         Kit{Rgb::hex(0x1d3f9c), Rgb::hex(0xffffff), Rgb::hex(0xd7263d), Rgb::hex(0xffffff),
             Rgb::hex(0xf4f6fa), Rgb::hex(0x1d3f9c), Rgb::hex(0x1d3f9c), Rgb::hex(0xffffff)},
         Rgb::hex(0x1d3f9c), Rgb::hex(0xffffff), Rgb::hex(0xffffff)},
        {"serbia", "SERBIA",
         Kit{Rgb::hex(0xc8202f), Rgb::hex(0xffffff), Rgb::hex(0x163f8c), Rgb::hex(0xffffff),
             Rgb::hex(0x163f8c), Rgb::hex(0xffffff), Rgb::hex(0xf4f6fa), Rgb::hex(0xc8202f)},
         Rgb::hex(0xc8202f), Rgb::hex(0x163f8c), Rgb::hex(0xffffff)},
        {"southafrica", "SOUTH AFRICA",
         Kit{Rgb::hex(0xffc20e), Rgb::hex(0x00794a), Rgb::hex(0x00794a), Rgb::hex(0x00794a),
             Rgb::hex(0x00794a), Rgb::hex(0xffc20e), Rgb::hex(0xffc20e), Rgb::hex(0x00794a)},
         Rgb::hex(0x00794a), Rgb::hex(0xffc20e), Rgb::hex(0xffd24a)},
        {"spain", "SPAIN",
         Kit{Rgb::hex(0xc8102e), Rgb::hex(0xffc400), Rgb::hex(0xffc400), Rgb::hex(0xffc400),
             Rgb::hex(0x1c2752), Rgb::hex(0xffc400), Rgb::hex(0x1c2752), Rgb::hex(0xc8102e)},
         Rgb::hex(0xc8102e), Rgb::hex(0xffc400), Rgb::hex(0xffd43a)},
        {"ukraine", "UKRAINE",
         Kit{Rgb::hex(0xffd100), Rgb::hex(0x0057b7), Rgb::hex(0x0057b7), Rgb::hex(0x0057b7),
             Rgb::hex(0x0057b7), Rgb::hex(0xffd100), Rgb::hex(0xffd100), Rgb::hex(0x0057b7)},
         Rgb::hex(0x0057b7), Rgb::hex(0xffd100), Rgb::hex(0xffe14d)},
        {"usa", "USA",
         Kit{Rgb::hex(0xf5f7fa), Rgb::hex(0x0a2a5e), Rgb::hex(0xbf1e2e), Rgb::hex(0x0a2a5e),
             Rgb::hex(0x0a2a5e), Rgb::hex(0xbf1e2e), Rgb::hex(0xf5f7fa), Rgb::hex(0xbf1e2e)},
         Rgb::hex(0x0a2a5e), Rgb::hex(0xbf1e2e), Rgb::hex(0xffffff)},
    }};
    return all;
}

}  // namespace artgen
