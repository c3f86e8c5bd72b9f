#pragma once
// Reads the line-based room format: mm and degrees, '#' comments, one item per line:
//   size W H (10 to 30000 mm) | wall x0 y0 x1 y1 [thick=T] | glass x0 y0 x1 y1 [thick=T]
//   box x0 y0 x1 y1 | poly x1 y1 x2 y2 x3 y3 ... | leg x y r | overhang x0 y0 x1 y1 [clear=C]
//   cliff x0 y0 x1 y1 [drop=D] | sill x0 y0 x1 y1 [h=H] | carpet/dark x0 y0 x1 y1
//   plate x y r [h=H]   (a round base plate, 30 mm high by default: too high to climb, below the shell)
//   door x0 y0 x1 y1 [thick=T] [shut=T] [side=any|left|right]   (open; a wall from its time on,
//        once the robot is clear of it and on that side, seen from the first end to the second)
//   dock x y heading [centre=half,near,far] [side=aim,half,near,far] [offset=Y]
//        [contact=gap,offset,heading]
//   start x y heading | start dock
//   event t=T lift ; t=T place [x y heading] ; t=T inject CODE BITS ; t=T uss L R|auto
//   event t=T sound DIST BEARING FILE [DB]   (a 16 kHz mono WAV played DIST m from the robot at
//        BEARING degrees from its front, 1.2 m above its microphones; DB at 1 m, default 65)
//   acoustics rt60=S   (the reverberation time of the room's diffuse tail, default 0.4 s)
//   keys t=T touch MASK [hold=S] | keys t=T remote CODE [rx=N] [hold=S]
//   robot key=value ...   (robot_geometry.h)
//   ceiling ... | tabletop ...   (room_ceiling.h)
// A bad line is reported as "file:line: reason", every bad line of the file on a line of its own.
// Coordinates lie within 60000 mm of the origin, radii and thicknesses within 30000 mm, headings
// within 3600 degrees, event and hold times within a day; the dock and every place inside the room.
#include <string>

#include "world/room.h"

class CRoomReader {
public:
    // 0, or -1 with the reason in *error.
    static int ReadFile(const char* path, CRoom* room, std::string* error);
    // Parses text; name stands for the file in messages.
    static int Parse(const std::string& text, const std::string& name, CRoom* room, std::string* error);
};
