#pragma once
// The ground truth's shortest drive between two points of a room: the shortest way on which the
// robot's body disc touches nothing that stops the body, found on a 20 mm grid with 16 directions
// of travel (at most some 3 % longer than the exact way). The referee of how far a drive home
// should have gone.
#include <string>

// Length in mm, or -1 when the room cannot be read or no way joins the points.
double PLANNINGPATH_Shortest(const std::string& roomFile, double fromX, double fromY, double toX, double toY);
