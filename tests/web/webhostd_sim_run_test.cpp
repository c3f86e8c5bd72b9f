// A whole run of the simulated robot in the small room, then its pages in headless chromium as
// the owner would see them: the statistics the black box kept, the parameter files the running
// robot read, the camera's latest frame, the black-box archive, and the run's map drawn with its
// legend, cell by cell against the simulator's own picture of the run.
#include <png.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "web/browser_run.h"
#include "web/webhostd_run.h"

namespace fs = std::filesystem;

namespace web_test {
namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The simulator's picture: the room one pixel per 10 mm, y up, below a caption.
class CRunPicture {
public:
    static constexpr int ROOM_LEFT = 8;
    static constexpr int ROOM_TOP = 52;

    bool Read(const std::string& path, int roomRows) {
        png_image image;
        memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
            return false;
        image.format = PNG_FORMAT_RGB;
        m_vecPixels.resize(PNG_IMAGE_SIZE(image));
        m_iWidth = static_cast<int>(image.width);
        m_iHeight = static_cast<int>(image.height);
        m_iRows = roomRows;
        return png_image_finish_read(&image, nullptr, m_vecPixels.data(), 0, nullptr) != 0;
    }
    // The colour at a point of the room (mm); false off the room.
    bool At(double xMm, double yMm, Rgb* colour) const {
        const int column = static_cast<int>(std::floor(xMm / 10)),
                  row = static_cast<int>(std::floor(yMm / 10));
        if (column < 0 || row < 0 || row >= m_iRows)
            return false;
        const int px = ROOM_LEFT + column, py = ROOM_TOP + m_iRows - 1 - row;
        if (px >= m_iWidth || py >= m_iHeight)
            return false;
        const size_t at = (static_cast<size_t>(py) * m_iWidth + px) * 3;
        *colour = {m_vecPixels[at], m_vecPixels[at + 1], m_vecPixels[at + 2]};
        return true;
    }

private:
    std::vector<uint8_t> m_vecPixels;
    int m_iWidth = 0, m_iHeight = 0, m_iRows = 0;
};

// The picture's colours: floor under the brush or the body (and what is drawn over it), and what
// stops the robot.
const Rgb kCleaned[] = {{182, 227, 182}, {222, 242, 222}, {30, 60, 220}, {0, 150, 0}, {230, 0, 0}};
const Rgb kSolid[] = {{0, 0, 0}, {70, 70, 70}, {120, 180, 230}, {130, 100, 70}, {255, 140, 0}};

template <size_t N>
bool OneOf(const Rgb& colour, const Rgb (&set)[N]) {
    for (const Rgb& candidate : set) {
        if (colour == candidate)
            return true;
    }
    return false;
}

// The map's frame (the robot's pose estimate) placed on the room by the row of the trace halfway
// through the run: the true pose and the estimate at the same tick. (The estimate starts anew
// once the robot has left its dock.)
struct MapPlacement {
    double x0, y0, theta0, px0, py0, ptheta0;
    void Place(double mx, double my, double* wx, double* wy) const {
        const double dx = mx - px0, dy = my - py0, turn = theta0 - ptheta0;
        *wx = x0 + dx * std::cos(turn) - dy * std::sin(turn);
        *wy = y0 + dx * std::sin(turn) + dy * std::cos(turn);
    }
};

bool ReadPlacement(const std::string& trace, MapPlacement* placement) {
    std::istringstream in(Contents(trace));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    if (rows.size() < 3)
        return false;
    const std::string& header = rows[0];
    const std::string& row = rows[rows.size() / 2];
    std::map<std::string, double> values;
    std::istringstream names(header), fields(row);
    for (std::string name, field; std::getline(names, name, ',') && std::getline(fields, field, ',');)
        values[name] = std::atof(field.c_str());
    const double degree = M_PI / 180;
    *placement = {values["x_mm"],      values["y_mm"],      values["theta_deg"] * degree,
                  values["pose_x_mm"], values["pose_y_mm"], values["pose_theta_cdeg"] * degree / 100};
    return true;
}

// "name" attribute of an element of the black box's statistics file.
std::string Statistic(const std::string& file, const std::string& element, const std::string& attribute) {
    std::smatch match;
    const std::regex pattern("<" + element + " [^>]*" + attribute + "=\"([^\"]*)\"");
    return std::regex_search(file, match, pattern) ? match[1].str() : "(none)";
}

// Lines of the harness output that begin with `tag` and a blank, without it.
std::vector<std::string> Tagged(const std::string& output, const std::string& tag) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, tag.size() + 1, tag + " ") == 0)
            lines.push_back(line.substr(tag.size() + 1));
    }
    return lines;
}

std::string Field(const std::vector<std::string>& stats, const std::string& name) {
    for (const std::string& line : stats) {
        if (line.compare(0, name.size() + 1, name + "=") == 0)
            return line.substr(name.size() + 1);
    }
    return "(missing)";
}

class WebAfterRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrivateNetwork(); }

    CWebhostdRun m_oRun;
};

TEST_F(WebAfterRun, ThePagesShowTheRunsStatisticsParametersCameraArchiveAndMap) {
    const std::string missing = BrowserMissing(m_oRun);
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const std::string out = m_oRun.OnHost("/run");
    const std::string log = m_oRun.OnHost("/run.log");
    ASSERT_EQ(CommandOutput(std::string("CLEANER_SIM_PROGRAM='") + CLEANERD_SIM + "' '" + RUN_SIM +
                            "' r9 --out '" + out + "' >'" + log + "' 2>&1; echo $?"),
              "0\n")
        << Contents(log);
    const std::string robot = out + "/root";
    // The robot's files where the server finds them, and the stand-ins of the simulation.
    for (const char* folder : {"/usr/data/blackbox", "/usr/data/map", "/usr/rcfg/sim", "/dev"}) {
        fs::create_directories(m_oRun.OnHost(folder));
        fs::copy(robot + folder, m_oRun.OnHost(folder),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(SIM_BIN_DIR))
        fs::copy_file(entry.path(), m_oRun.OnHost("/bin/" + entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
    // Not what the running robot reads.
    m_oRun.WriteFile(
        "/usr/rcfg/Motion.xml",
        "<QVRP><parameterTable><parameter name=\"NOT_READ\" value=\"1\"/></parameterTable></QVRP>");
    InstallTestPage(m_oRun, "run_pages.html", Contents(WEB_RUN_HARNESS));
    m_oRun.Start({"-fg"});
    ASSERT_TRUE(m_oRun.WaitServing());

    // The camera box gets the simulated camera's latest frame, a picture of the ceiling.
    const std::string clone = m_oRun.ReadFile("/dev/camclone");
    ASSERT_EQ(clone.size(), 153600u);
    std::string frame = Curl({m_oRun.Url("/images/snapshot.yuv")});
    EXPECT_TRUE(frame == clone) << frame.size();
    int darkest = 255, brightest = 0;
    for (size_t i = 0; i < clone.size(); i += 2) {
        darkest = std::min(darkest, static_cast<int>(static_cast<uint8_t>(clone[i])));
        brightest = std::max(brightest, static_cast<int>(static_cast<uint8_t>(clone[i])));
    }
    EXPECT_GT(brightest - darkest, 32);
    // The archive holds the black box, named as on the robot.
    const std::string archive = m_oRun.OnHost("/blackbox.tgz");
    Curl({"-o", archive, m_oRun.Url("/blackbox.tgz")});
    const std::string listing = CommandOutput("tar tzf '" + archive + "'");
    EXPECT_NE(listing.find("usr/data/blackbox/BlackBoxStatistic.xml"), std::string::npos) << listing;

    const BrowserRun browsed = Browse(m_oRun, m_oRun.Url("/run_pages.html"), 120000);
    const std::string output = HarnessOutput(browsed);
    ASSERT_NE(output.find("\nDONE\n"), std::string::npos) << browsed.dom << browsed.log;
    EXPECT_EQ(ConsoleLines(browsed.log), std::vector<std::string>());
    EXPECT_EQ(output.find("TIMEOUT"), std::string::npos) << output.substr(0, 4000);

    // The statistics page shows what the black box counted and timed in this run.
    const std::string statistics = m_oRun.ReadFile("/usr/data/blackbox/BlackBoxStatistic.xml");
    const std::vector<std::string> stats = Tagged(output, "STAT");
    EXPECT_EQ(Field(stats, "Bumps this run"), Statistic(statistics, "CURRENTBUMPING", "count"));
    EXPECT_EQ(Field(stats, "Last cleaning"), Statistic(statistics, "LAST_CLEAN", "DateTime"));
    EXPECT_EQ(Field(stats, "Total cleaning time"), Statistic(statistics, "TOTAL_CLEANTIME", "DateTime"));
    EXPECT_GT(std::atoi(Statistic(statistics, "TOTAL_CLEANTIME", "Sec").c_str()), 0) << statistics;
    EXPECT_NE(Field(stats, "Last cleaning"), "");

    // The parameters page reads the files of the running robot.
    const std::string motion = Contents(robot + "/usr/rcfg/sim/params/Motion.xml");
    size_t count = 0;
    for (size_t at = motion.find("<parameter "); at != std::string::npos;
         at = motion.find("<parameter ", at + 1))
        ++count;
    EXPECT_EQ(Tagged(output, "PARAMETERS"),
              std::vector<std::string>{std::to_string(count) + " first=MAX_TACC_VALUE"});

    // The legend names the four kinds of cell, each in its own colour.
    const std::vector<std::string> legend = Tagged(output, "LEGEND");
    ASSERT_EQ(legend.size(), 4u) << output.substr(0, 4000);
    std::map<std::string, std::string> colours;
    for (const std::string& entry : legend) {
        std::istringstream words(entry);
        std::string kind, colour, label;
        words >> kind >> colour >> label;
        EXPECT_EQ(kind, label);
        colours[colour] = kind;
    }
    EXPECT_EQ(colours.size(), 4u);
    // The map the run left for its next one, where the robot's parameters put it.
    const bool bSaved = fs::exists(robot + "/usr/data/map/MapReuseNavi");
    for (const std::string& saved : Tagged(output, "SAVED")) {
        EXPECT_EQ(saved.find("not a map"), std::string::npos) << saved;
        EXPECT_EQ(saved.find(" map nodes") != std::string::npos, bSaved) << saved;
    }
    const std::vector<std::string> drawn = Tagged(output, "MAP");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(drawn[0].find(" map nodes cell=100"), std::string::npos) << drawn[0];

    // Cell by cell against the simulator's picture: covered cells lie on cleaned floor, obstacle
    // and bump cells next to what stops the robot (or at the room's edge).
    CRunPicture picture;
    ASSERT_TRUE(picture.Read(out + "/run.png", 200));
    MapPlacement placement;
    ASSERT_TRUE(ReadPlacement(out + "/trace.csv", &placement));
    std::map<std::string, int> cells, agreeing;
    for (const std::string& cell : Tagged(output, "CELL")) {
        std::istringstream words(cell);
        std::string kind;
        double mx = 0, my = 0;
        words >> kind >> mx >> my;
        double wx = 0, wy = 0;
        placement.Place(mx + 50, my + 50, &wx, &wy);
        ++cells[kind];
        Rgb colour;
        if (kind == "covered") {
            agreeing[kind] += picture.At(wx, wy, &colour) && OneOf(colour, kCleaned) ? 1 : 0;
            continue;
        }
        if (kind != "obstacle" && kind != "bump")
            continue;
        bool near = false;
        for (int dy = -150; dy <= 150 && !near; dy += 10) {
            for (int dx = -150; dx <= 150 && !near; dx += 10)
                near = !picture.At(wx + dx, wy + dy, &colour) || OneOf(colour, kSolid);
        }
        agreeing[kind] += near ? 1 : 0;
    }
    ASSERT_GT(cells["covered"], 100) << output.substr(0, 4000);
    EXPECT_GT(cells["obstacle"], 10);
    // The robot's map is its own belief: a distance sensor marks the odd obstacle out in the room.
    const struct {
        const char* kind;
        int percent;
    } kAgreement[] = {{"covered", 90}, {"obstacle", 75}, {"bump", 75}};
    for (const auto& goal : kAgreement) {
        std::cout << goal.kind << ": " << agreeing[goal.kind] << " of " << cells[goal.kind]
                  << " cells agree\n";
        EXPECT_GE(agreeing[goal.kind] * 100, cells[goal.kind] * goal.percent) << goal.kind;
    }
}

}  // namespace
}  // namespace web_test
