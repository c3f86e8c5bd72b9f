#pragma once
// What the map tests share: a stand-in "/Navi" service made the current service of the test
// thread, with parameters from the test; and navigation maps drawn from rows of text.
#include <map>
#include <string>
#include <vector>

#include "config/parameter_list.h"
#include "library/geometry_types.h"
#include "service/aservice.h"

class CGridMap;

namespace navi_map_test {

// The current service of the calling thread while it lives: name "/Navi", the given parameters.
class CCurrentNaviService {
public:
    explicit CCurrentNaviService(const std::map<std::string, std::string>& parameters = {});
    ~CCurrentNaviService();
    CCurrentNaviService(const CCurrentNaviService&) = delete;
    CCurrentNaviService& operator=(const CCurrentNaviService&) = delete;

private:
    class CStub : public AService {
    public:
        int OnMessage(AServiceMessage*) override { return 0; }
    };
    CStub m_oService;
    CParameterList m_oParameters;
};

// Draws `rows` (top row first) into the map with the lower-left cell at `origin`. Characters:
// '#' obstacle (0x09), '.' covered (3), 's' door sill (5), 'b' bump (0x81), ' ' left alone
// (unexplored, no node unless a neighbour made one), '?' unexplored in an assigned node (0),
// '1' observed by a beam only, and any letter listed in `marks` is covered floor whose cell
// centre is returned under that letter.
std::map<char, XYInt32_t> DrawMap(CGridMap* map, const std::vector<std::string>& rows, XYInt32_t origin,
                                  const std::string& marks = "SGDE");

// Centre of the cell that holds `p`.
XYInt32_t CellCentre(XYInt32_t p);

}  // namespace navi_map_test
