/*
 * Supplies the default build of the simulated robot and lets single values be overridden by name.
 * SetKey looks a key up in tables that point at the object's own members, then tries the few keys
 * with a special format. ReadConf feeds it one line at a time from a file and stops at the first
 * line that fails, so the settings of earlier lines stay in force.
 */
#include "world/robot_geometry.h"

#include <algorithm>
#include <fstream>

#include "world/text_fields.h"

// In the robot frame x points forward and y to the left, so left sensors have a positive y. The
// array order matters: SetKey ties its left, centre and right names to these indices, and the
// receivers run front left, front right, side left, side right.
CRobotGeometry::CRobotGeometry()
    : m_dRadius(170.0),
      m_dWheelBase(235.0),
      m_dHeight(90.0),
      m_dWheelSpeedMax(500.0),
      m_dBrushWidth(250.0),
      m_dLaneWidth(200.0),
      m_asCliff{{100.0, 170.0}, {170.0, 0.0}, {100.0, -170.0}},
      m_abCliffFault{false, false, false},
      m_asUltrasonic{{160.0, 120.0}, {160.0, -120.0}},
      m_dUltrasonicCone(15.0),
      m_dUltrasonicMin(20.0),
      m_dUltrasonicMax(250.0),
      m_dUltrasonicThinRange(150.0),
      m_asPSD{{120.0, 140.0}, {120.0, -140.0}},
      m_dPSDAngle(52.0),
      m_dPSDMin(20.0),
      m_dPSDMax(300.0),
      m_adReceiverLook{45.0, -45.0, 90.0, -90.0},
      m_asReceiver{{160.0, 50.0}, {160.0, -50.0}, {0.0, 170.0}, {0.0, -170.0}},
      // Wide enough that a front receiver standing at the dock's foot, off the axis, still sees
      // the side emitter across it (the auto-docking pattern).
      m_dFrontReceiverFov(85.0),
      m_dSideReceiverFov(45.0),
      m_dMotorLagMs(0.0),
      m_dBatteryMinutes(60.0),
      m_dChargeMinutes(120.0),
      m_dBatterySpeedup(1.0),
      m_dBatteryStart(100.0),
      m_bNoise(true) {}

int CRobotGeometry::SetKey(const std::string& key, const std::string& value, std::string* error) {
    struct Scalar {
        const char* pcName;
        double* pdValue;
        double dMin;  // values must be at least this
    };
    // The tables hold addresses of this object's members, so they are built anew on each call and
    // must not be made static. A new plain number needs only a row here.
    const Scalar scalars[] = {
        {"radius", &m_dRadius, 1.0},
        {"wheel_base", &m_dWheelBase, 1.0},
        {"height", &m_dHeight, 1.0},
        {"wheel_speed_max", &m_dWheelSpeedMax, 1.0},
        {"brush_width", &m_dBrushWidth, 10.0},
        {"lane_width", &m_dLaneWidth, 10.0},
        {"uss_cone", &m_dUltrasonicCone, 0.0},
        {"uss_min", &m_dUltrasonicMin, 0.0},
        {"uss_max", &m_dUltrasonicMax, 1.0},
        {"uss_thin_range", &m_dUltrasonicThinRange, 0.0},
        {"psd_angle", &m_dPSDAngle, 0.0},
        {"psd_min", &m_dPSDMin, 0.0},
        {"psd_max", &m_dPSDMax, 1.0},
        {"ir_front_fov", &m_dFrontReceiverFov, 0.0},
        {"ir_side_fov", &m_dSideReceiverFov, 0.0},
        {"motor_lag_ms", &m_dMotorLagMs, 0.0},
        {"battery_minutes", &m_dBatteryMinutes, 0.01},
        {"charge_minutes", &m_dChargeMinutes, 0.01},
        {"battery_speedup", &m_dBatterySpeedup, 0.01},
        {"battery_start", &m_dBatteryStart, 0.0},
    };
    struct Point {
        const char* pcName;
        SimPoint_t* psValue;
    };
    const Point points[] = {
        {"cliff_left", &m_asCliff[0]},        {"cliff_centre", &m_asCliff[1]},
        {"cliff_right", &m_asCliff[2]},       {"uss_left", &m_asUltrasonic[0]},
        {"uss_right", &m_asUltrasonic[1]},    {"psd_left", &m_asPSD[0]},
        {"psd_right", &m_asPSD[1]},           {"ir_front_left", &m_asReceiver[0]},
        {"ir_front_right", &m_asReceiver[1]}, {"ir_side_left", &m_asReceiver[2]},
        {"ir_side_right", &m_asReceiver[3]},
    };
    for (const Scalar& s : scalars) {
        if (key == s.pcName) {
            double v;
            // The bound is inclusive: a radius of 1 is accepted and 0.5 is refused. The member is
            // written only after this check, so a refused value leaves the old one.
            if (!SIMTEXT_Number(value, &v) || v < s.dMin) {
                *error = "bad value \"" + value + "\" for robot key \"" + key + "\"";
                return -1;
            }
            *s.pdValue = v;
            return 0;
        }
    }
    for (const Point& p : points) {
        if (key == p.pcName) {
            // Parsed into a local pair first, so a malformed point does not disturb the member.
            double xy[2];
            if (!SIMTEXT_NumberList(value, 2, xy)) {
                *error = "robot key \"" + key + "\" needs x,y";
                return -1;
            }
            *p.psValue = {xy[0], xy[1]};
            return 0;
        }
    }
    if (key == "ir_look") {
        if (!SIMTEXT_NumberList(value, 4, m_adReceiverLook)) {
            *error = "robot key \"ir_look\" needs four angles a,b,c,d";
            return -1;
        }
        return 0;
    }
    if (key == "cliff_fault") {
        // "left", "centre", "right" or a comma list of them; "none" clears.
        const char* const names[3] = {"left", "centre", "right"};
        // Collected apart from the member, so a misspelt name changes nothing and a valid list
        // replaces the earlier faults instead of adding to them.
        bool fault[3] = {false, false, false};
        size_t from = 0;
        // For "left,right" the start moves from 0 to 5 to 11, past the size of 10, and the loop
        // ends. Letting it equal the size gives an empty value or a trailing comma one more pass,
        // where the empty name is rejected.
        while (value != "none" && from <= value.size()) {
            // Without a further comma find returns npos, which the minimum turns into the end of
            // the string.
            const size_t comma = std::min(value.find(',', from), value.size());
            const std::string name = value.substr(from, comma - from);
            int i = 0;
            while (i < 3 && name != names[i]) {
                ++i;
            }
            if (i == 3) {
                *error = "robot key \"cliff_fault\" is none or a list of left, centre, right";
                return -1;
            }
            fault[i] = true;
            from = comma + 1;
        }
        std::copy(fault, fault + 3, m_abCliffFault);
        return 0;
    }
    if (key == "noise") {
        // Compared as text, so "1.0" or "true" is refused.
        if (value != "0" && value != "1") {
            *error = "robot key \"noise\" is 0 or 1";
            return -1;
        }
        m_bNoise = (value == "1");
        return 0;
    }
    *error = "unknown robot key \"" + key + "\"";
    return -1;
}

int CRobotGeometry::ReadConf(const char* path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = std::string(path) + ": cannot open";
        return -1;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so that the number in an error matches the file.
        ++number;
        const size_t eq = line.find('=');
        // Only an equals sign before any '#' is a separator; "radius=170" becomes "radius 170",
        // while one inside a comment is left alone. Without a '#' the second find gives npos,
        // which is larger than any position.
        if (eq != std::string::npos && eq < line.find('#')) {
            line[eq] = ' ';
        }
        const std::vector<std::string> tokens = SIMTEXT_Tokens(line);
        if (tokens.empty()) {
            continue;
        }
        std::string reason;
        if (tokens.size() != 2) {
            reason = "expected \"key = value\"";
        } else if (SetKey(tokens[0], tokens[1], &reason) == 0) {
            // Success skips the error return below; a wrong token count and a refusal by SetKey
            // both fall through to it, each with its own reason.
            continue;
        }
        *error = std::string(path) + ":" + std::to_string(number) + ": " + reason;
        return -1;
    }
    return 0;
}
