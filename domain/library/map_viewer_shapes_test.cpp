/*
 * Compares drawing records with expected bytes written out by hand, so a moved field, a changed
 * default or a wrong size shows as a difference. Expected records come from CRecordBytes, with
 * AppendPoints adding the fixed-length point array. Actual records are copied out by BytesOf or,
 * for overlong and empty lists, built by BuildGuarded in storage with a guard area behind it. The
 * expected bytes are little-endian, so the comparison holds on a little-endian host.
 */
#include "library/map_viewer_shapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/map_viewer_test_support.h"

namespace {

// The points all differ, and x starts below zero, so swapped coordinates, a lost sign or a wrong
// order would show. Points(3) gives (-200, 1000), (-190, 999) and (-180, 998).
std::vector<XYInt32_t> Points(int count) {
    std::vector<XYInt32_t> points;
    for (int i = 0; i < count; ++i) {
        points.push_back({i * 10 - 200, 1000 - i});
    }
    return points;
}

// Completes a record whose fixed fields are already in bytes, and changes that same builder, which
// is why callers can drop the result.
CRecordBytes& AppendPoints(CRecordBytes& bytes, const std::vector<XYInt32_t>& points) {
    for (const XYInt32_t& point : points) {
        bytes.I32(point.nXmm).I32(point.nYmm);
    }
    // Pads to the full array: two points take 16 bytes and 384 zeros follow. The list must not
    // exceed MBDRAW_MAX_POINTS, because the subtraction is unsigned and would wrap round.
    return bytes.Zeros(8 * (MBDRAW_MAX_POINTS - points.size()));
}

// Covers the default, short and full constructor of each shape, so both the delegated defaults and
// the place of each given value are pinned down.
TEST(MapViewerShapesTest, RecordsHoldTheirFieldsAtTheirOffsets) {
    const std::vector<XYInt32_t> two = Points(2);
    const std::vector<XYInt32_t> three = Points(3);
    // Mixed signs and distinct sizes make an exchange of two rectangle fields visible.
    const Rectangular_t rect = {-100, 200, 300, -400};
    const Circle_t circle = {10, -20, 500};
    struct Case {
        std::string strName;
        std::vector<uint8_t> vecRecord;
        std::vector<uint8_t> vecExpected;
    };
    CRecordBytes pointsDefault, pointsTwo, pointsGiven, trajectoryDefault, trajectoryThree, trajectoryGiven;
    // Fixed fields of a point record are type, id, record size, point size, count and colour, 24
    // bytes in all; 400 bytes of points bring it to 424.
    AppendPoints(pointsDefault.U32(126).I32(0).U32(424).I32(100).I32(0).Colour(0, 0, 0), {});
    AppendPoints(pointsTwo.U32(126).I32(0x710).U32(424).I32(150).I32(2).Colour(100, 20, 80), two);
    AppendPoints(pointsGiven.U32(126).I32(2131).U32(424).I32(70).I32(3).Colour(222, 184, 135), three);
    AppendPoints(
        trajectoryDefault.U32(127).I32(0).U32(436).I32(0).Colour(0, 0, 0).Colour(0, 0, 0).I32(10).I32(80).I32(
            100),
        {});
    // A trajectory has its count first, then line colour, point colour, line type, line width and
    // point size. These and the header take 36 bytes, so with 400 bytes of points the record is
    // 436 long.
    AppendPoints(trajectoryThree.U32(127)
                     .I32(1568)
                     .U32(436)
                     .I32(3)
                     .Colour(255, 0, 0)
                     .Colour(0, 102, 51)
                     .I32(10)
                     .I32(2)
                     .I32(150),
                 three);
    // The two colours differ from each other and from the defaults, so mixing up line and point
    // colour would fail here.
    AppendPoints(trajectoryGiven.U32(127)
                     .I32(1568)
                     .U32(436)
                     .I32(2)
                     .Colour(0, 255, 0)
                     .Colour(1, 2, 3)
                     .I32(11)
                     .I32(3)
                     .I32(50),
                 two);

    // Records and inline builders are temporaries that end with this declaration; each case holds
    // its own copy of their bytes.
    const Case cases[] = {
        // Two points and id 7: green, line type 10, width 2.
        {"line", BytesOf(CMbDrawLine({1, -2}, {300, 400}, 7)),
         CRecordBytes()
             .U32(123)
             .I32(7)
             .U32(40)
             .I32(1)
             .I32(-2)
             .I32(300)
             .I32(400)
             .Colour(0, 255, 0)
             .I32(10)
             .I32(2)
             .Get()},
        {"line default", BytesOf(CMbDrawLine()),
         CRecordBytes().U32(123).I32(0).U32(40).Zeros(16).Colour(0, 0, 0).I32(10).I32(2).Get()},
        {"line given", BytesOf(CMbDrawLine({5, 6}, {7, 8}, 1552, 11, 3, 1, 2, 3)),
         CRecordBytes()
             .U32(123)
             .I32(1552)
             .U32(40)
             .I32(5)
             .I32(6)
             .I32(7)
             .I32(8)
             .Colour(1, 2, 3)
             .I32(11)
             .I32(3)
             .Get()},
        {"rect default", BytesOf(CMbDrawRect()),
         CRecordBytes().U32(124).I32(0).U32(40).Zeros(16).Colour(0, 0, 0).I32(10).I32(2).Get()},
        {"rect", BytesOf(CMbDrawRect(rect, 0x610)),
         CRecordBytes()
             .U32(124)
             .I32(0x610)
             .U32(40)
             .I32(-100)
             .I32(200)
             .I32(300)
             .I32(-400)
             .Colour(255, 255, 0)
             .I32(10)
             .I32(2)
             .Get()},
        {"rect given", BytesOf(CMbDrawRect(rect, 0x851, 11, 1, 255, 0, 0)),
         CRecordBytes()
             .U32(124)
             .I32(0x851)
             .U32(40)
             .I32(-100)
             .I32(200)
             .I32(300)
             .I32(-400)
             .Colour(255, 0, 0)
             .I32(11)
             .I32(1)
             .Get()},
        {"circle default", BytesOf(CMbDrawCircle()),
         CRecordBytes().U32(125).I32(0).U32(36).Zeros(12).Colour(0, 0, 0).I32(10).I32(2).Get()},
        {"circle", BytesOf(CMbDrawCircle(circle, 80)),
         CRecordBytes()
             .U32(125)
             .I32(80)
             .U32(36)
             .I32(10)
             .I32(-20)
             .I32(500)
             .Colour(0, 0, 255)
             .I32(10)
             .I32(2)
             .Get()},
        {"circle given", BytesOf(CMbDrawCircle(circle, 79, 11, 3, 255, 0, 255)),
         CRecordBytes()
             .U32(125)
             .I32(79)
             .U32(36)
             .I32(10)
             .I32(-20)
             .I32(500)
             .Colour(255, 0, 255)
             .I32(11)
             .I32(3)
             .Get()},
        {"points default", BytesOf(CMbDrawPoint()), pointsDefault.Get()},
        {"points", BytesOf(CMbDrawPoint(two.data(), 2, 0x710)), pointsTwo.Get()},
        {"points given", BytesOf(CMbDrawPoint(three.data(), 3, 2131, 70, 222, 184, 135)), pointsGiven.Get()},
        {"trajectory default", BytesOf(CMbDrawTrajectory()), trajectoryDefault.Get()},
        {"trajectory", BytesOf(CMbDrawTrajectory(three.data(), 3, 1568)), trajectoryThree.Get()},
        {"trajectory given", BytesOf(CMbDrawTrajectory(two.data(), 2, 1568, 11, 3, 50, 0, 255, 0, 1, 2, 3)),
         trajectoryGiven.Get()},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the trace names the record that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        EXPECT_EQ(c.vecExpected, c.vecRecord);
    }
}

// Exercises the limits of CopyPoints through the constructors: too many points, a negative count,
// and a null list with a positive count.
TEST(MapViewerShapesTest, PointListsBeyondFiftyAreCutAndNothingIsWrittenPastTheRecord) {
    const std::vector<XYInt32_t> many = Points(60);
    // The expected points are the first fifty, from (-200, 1000) to (290, 951).
    const std::vector<XYInt32_t> fifty(many.begin(), many.begin() + MBDRAW_MAX_POINTS);
    struct Case {
        std::string strName;
        // Starts out false in the table, so a case that is never built cannot pass.
        bool bGuardHeld;
        std::vector<uint8_t> vecRecord;
        std::vector<uint8_t> vecExpected;
    };
    CRecordBytes points, trajectory, none, nullPoints;
    // The count field must read 50, the number kept, although 60 points are passed in.
    AppendPoints(points.U32(126).I32(1).U32(424).I32(150).I32(50).Colour(100, 20, 80), fifty);
    AppendPoints(trajectory.U32(127)
                     .I32(2)
                     .U32(436)
                     .I32(50)
                     .Colour(255, 0, 0)
                     .Colour(0, 102, 51)
                     .I32(10)
                     .I32(2)
                     .I32(150),
                 fifty);
    // A count of -5 with a valid pointer must give count 0 and zeroed slots, while size and colour
    // keep their short-constructor values.
    AppendPoints(none.U32(126).I32(3).U32(424).I32(150).I32(0).Colour(100, 20, 80), {});
    AppendPoints(nullPoints.U32(127)
                     .I32(4)
                     .U32(436)
                     .I32(0)
                     .Colour(255, 0, 0)
                     .Colour(0, 102, 51)
                     .I32(10)
                     .I32(2)
                     .I32(150),
                 {});
    // Not const, because the guard flag and the record bytes are filled in below, once each entry
    // has an address to pass on.
    Case cases[] = {
        {"60 points", false, {}, points.Get()},
        {"60 trajectory points", false, {}, trajectory.Get()},
        {"negative count", false, {}, none.Get()},
        {"no points", false, {}, nullPoints.Get()},
    };
    // An uncut copy of 60 points would run 80 bytes past the record, which still falls within the
    // 256 guard bytes. The storage is filled with 0xA5 beforehand, so array slots left unset would
    // also differ from the expected zeros.
    cases[0].vecRecord = BuildGuarded<CMbDrawPoint>(&cases[0].bGuardHeld, many.data(), 60, 1);
    cases[1].vecRecord = BuildGuarded<CMbDrawTrajectory>(&cases[1].bGuardHeld, many.data(), 60, 2);
    cases[2].vecRecord = BuildGuarded<CMbDrawPoint>(&cases[2].bGuardHeld, many.data(), -5, 3);
    // The count of 5 makes the null pointer the only reason for an empty list.
    cases[3].vecRecord = BuildGuarded<CMbDrawTrajectory>(&cases[3].bGuardHeld, nullptr, 5, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        EXPECT_TRUE(c.bGuardHeld);
        EXPECT_EQ(c.vecExpected, c.vecRecord);
    }
}

}  // namespace
