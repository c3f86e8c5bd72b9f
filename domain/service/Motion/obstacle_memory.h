#pragma once
// The wall follower's short memory of obstacle directions: one bin per 10 degrees of absolute
// heading. A sighting marks the bins in its direction with a weight; every update ages all bins
// by one, so a mark fades after as many steps as its weight.
#include <cstdint>

#include "catalog/das_records.h"

class CObstacleMemory {
public:
    static constexpr int BINS = 36;

    // Starts the memory at `headingDeg`: the directions ahead (0 and +-10 to +-30 degrees) get
    // the weight, +-40 degrees half of it.
    void Start(int headingDeg, int weight);
    // One step at the heading of `s`: ages every bin, then marks with `mark` what the distance
    // sensors (below `distanceThreshold`) and the ultrasonic sensors (below
    // `ultrasonicThreshold`) see; with `growStartBin` the start bin grows by half.
    void Update(const SensorData_t& s, int ultrasonicThreshold, int distanceThreshold, int mark,
                bool growStartBin);
    // Whether any bin within `halfWidth` bins of the heading's bin holds a mark.
    bool IsThereObstacleAround(int headingDeg, int halfWidth) const;
    // The bin of the direction `relativeAngle` degrees off `headingDeg`.
    static int GetIndexForObstacleAngle(int relativeAngle, int headingDeg);

    int GetStartBin() const { return m_nStartBin; }

private:
    void Mark(int relativeAngle, int headingDeg, int value);

    int32_t m_anBin[BINS] = {};
    int32_t m_nStartBin = 0;
};
