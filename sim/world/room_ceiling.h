#pragma once
// The ceiling of a room as its file describes it, for the simulated camera:
//   ceiling plaster|boards|tiles|blank [height=H] [angle=A] [light=L] [lamps=N] [vents=N] [beams=N]
//   tabletop x0 y0 x1 y1 [h=H]     a low surface seen from below (a table top over its legs)
// Heights in mm above the floor, the angle of boards and tiles in degrees, light a factor of the
// room's brightness (1 an ordinary room). Lamps, vents and beams are placed from the run's seed.
// A room without a ceiling line has a plastered ceiling at 2400 mm with lamps.
#include <string>
#include <vector>

enum eCeilingFinish_t { eCEILING_PLASTER, eCEILING_BOARDS, eCEILING_TILES, eCEILING_BLANK };

struct RoomTableTop_t {
    double m_dX0, m_dY0, m_dX1, m_dY1;
    double m_dHeight;  // of its underside
};

struct RoomCeiling_t {
    bool m_bPresent = false;  // a ceiling line was given
    eCeilingFinish_t m_eFinish = eCEILING_PLASTER;
    double m_dHeight = 2400.0;
    double m_dAngle = 0.0;
    double m_dLight = 1.0;
    int m_nLamps = -1;  // -1: one per 8 square metres, at least one
    int m_nVents = 0;
    int m_nBeams = 0;
    std::vector<RoomTableTop_t> m_asTableTops;
};

// Parses a "ceiling" or "tabletop" line's arguments into *ceiling; an empty reason means success.
std::string ROOMCEIL_Parse(const std::string& word, const std::vector<std::string>& args,
                           RoomCeiling_t* ceiling);
