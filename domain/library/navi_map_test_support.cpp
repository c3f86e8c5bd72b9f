/*
 * Gives map tests a current service with parameters, maps drawn as text, and the centre of the
 * cell around a point.
 */
#include "library/navi_map_test_support.h"

#include "library/grid_map.h"
#include "service/current_service.h"

namespace navi_map_test {

CCurrentNaviService::CCurrentNaviService(const std::map<std::string, std::string>& parameters) {
    for (const auto& stPair : parameters)
        m_oParameters.AddParameter(stPair.first.c_str(), stPair.second.c_str());
    m_oService.SetName("/Navi");
    m_oService.SetParameterList(&m_oParameters);
    // Made current only after its name and parameters are in place.
    tl_poService = &m_oService;
}

CCurrentNaviService::~CCurrentNaviService() {
    // Teardown first withdraws the service, then detaches the parameter list.
    tl_poService = nullptr;
    m_oService.SetParameterList(nullptr);
}

std::map<char, XYInt32_t> DrawMap(CGridMap* map, const std::vector<std::string>& rows, XYInt32_t origin,
                                  const std::string& marks) {
    std::map<char, XYInt32_t> mapMarks;
    const int nRows = static_cast<int>(rows.size());
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const char ch = rows[r][c];
            // The last row lies at the origin and earlier rows above it: with three rows and
            // origin 0, row 0 has y 250 and row 2 has y 50.
            const XYInt32_t stCell = {origin.nXmm + c * 100 + 50, origin.nYmm + (nRows - 1 - r) * 100 + 50};
            // Stays -1 for characters that are neither known nor listed in marks, and their cells
            // are not written.
            int nValue = -1;
            switch (ch) {
                case '#':
                    nValue = 0x09;
                    break;
                case '.':
                    nValue = 0x03;
                    break;
                case 's':
                    nValue = 0x05;
                    break;
                case 'b':
                    nValue = 0x81;
                    break;
                case '?':
                    nValue = 0x00;
                    break;
                case '1':
                    nValue = 0x01;
                    break;
                default:
                    if (marks.find(ch) != std::string::npos) {
                        nValue = 0x03;
                        // If a mark is drawn twice, the later cell in reading order wins.
                        mapMarks[ch] = stCell;
                    }
                    break;
            }
            if (nValue >= 0)
                map->SetCellValue(stCell, nValue);
        }
    }
    return mapMarks;
}

XYInt32_t CellCentre(XYInt32_t p) {
    // Rounds down below zero as well, where plain division would round towards zero: -1 gives
    // corner -100 and centre -50.
    auto Corner = [](int v) { return (v >= 0 ? v / 100 : -((-v + 99) / 100)) * 100; };
    return XYInt32_t{Corner(p.nXmm) + 50, Corner(p.nYmm) + 50};
}

}  // namespace navi_map_test
