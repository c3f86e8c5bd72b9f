/*
 * Turns a robot pose into the camera's luma image and predicts where the lamps appear in it. The
 * constructor works out one ray per pixel from the lens model, independent of the pose. Render
 * turns these rays by the camera's heading, asks FirstSurface what each one meets and takes its
 * radiance from the scene, then blurs the frame and adds noise. LampsInView goes the other way,
 * from a lamp's centre to a pixel, and uses the same FirstSurface to drop the hidden ones, so the
 * two agree on what is visible.
 */
#include "camera/ceiling_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kVignetting = 0.30f;
constexpr float kNoiseLevels = 1.6f;

struct SegmentView_t {
    double m_dEx, m_dEy, m_dWx, m_dWy, m_dNumerator;
};

// Spreads each input bit over the whole word, so neighbouring seeds start far apart. Zero maps to
// zero; Render adds a constant first, so seed 0 does not start there.
uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    return x ^ (x >> 33);
}

// The undistorted radius a raw radius shows; negative past the lens's horizon.
double Undistort(double rawRadius, double k) {
    // The horizon lies at 1 / sqrt(k): about 408 pixels for k = 6e-6. There a raw radius of 200
    // gives 200 / 0.76 = 263.2. With k = 0 the radius is unchanged.
    const double d = 1.0 - k * rawRadius * rawRadius;
    return d > 0.0 ? rawRadius / d : -1.0;
}

// The raw radius at which an undistorted radius appears.
double Distort(double radius, double k) {
    // Either zero would make the formula below 0 / 0; the limit is the radius itself.
    if (k == 0.0 || radius == 0.0) {
        return radius;
    }
    // The positive root of k * r * d^2 + d - r = 0, the inverse of Undistort: 263.2 with k = 6e-6
    // gives 200 back.
    return (std::sqrt(1.0 + 4.0 * k * radius * radius) - 1.0) / (2.0 * k * radius);
}

// A point of a rectangle on the plane, in the rectangle's own frame, within it.
bool Inside(const CeilingRect_t& rect, double x, double y) {
    double lx, ly;
    return SIMCAM_InsideRect(rect, x, y, &lx, &ly);
}

}  // namespace

// The scene is held by reference and must outlive the renderer; the model is copied, and the rays
// would not follow a later change to it.
CCeilingRenderer::CCeilingRenderer(const CCeilingScene& scene, const SimCameraModel_t& model)
    : m_oScene(scene),
      m_sModel(model),
      m_asRays(SIMCAM_PIXELS),
      m_fViewRadius(0.0f),
      m_afScratch(SIMCAM_PIXELS) {
    // The farthest corner, so with the lens centre in the frame the ratio below stays within 1 and
    // the vignette within 0.70 to 1.
    const double cornerRadius = std::hypot(std::max(model.m_dCenterX, SIMCAM_WIDTH - model.m_dCenterX),
                                           std::max(model.m_dCenterY, SIMCAM_HEIGHT - model.m_dCenterY));
    for (int v = 0; v < SIMCAM_HEIGHT; ++v) {
        for (int u = 0; u < SIMCAM_WIDTH; ++u) {
            const double du = u - model.m_dCenterX, dv = v - model.m_dCenterY;
            const double rawRadius = std::hypot(du, dv);
            const double radius = Undistort(rawRadius, model.m_dK);
            Ray_t& ray = m_asRays[static_cast<size_t>(v * SIMCAM_WIDTH + u)];
            // At the exact centre the division would be 0 / 0; du and dv are zero there, so any
            // finite scale serves.
            const double scale = rawRadius > 0.0 ? radius / rawRadius : 1.0;
            const double ratio = rawRadius / cornerRadius;
            // Zero marks a pixel past the horizon, which Render leaves black. Halfway to the
            // corner the value is 1 - 0.30 * 0.25 = 0.925.
            ray.m_fVignette = radius < 0.0 ? 0.0f : 1.0f - kVignetting * static_cast<float>(ratio * ratio);
            ray.m_fX = radius < 0.0 ? 0.0f : static_cast<float>(du * scale / model.m_dFocal);
            ray.m_fY = radius < 0.0 ? 0.0f : static_cast<float>(dv * scale / model.m_dFocal);
            m_fViewRadius = std::max(m_fViewRadius, std::hypot(ray.m_fX, ray.m_fY));
        }
    }
}

double CCeilingRenderer::CeilingDistance() const {
    // LampsInView divides by this, so the ceiling must be above the lens.
    return m_oScene.Description().m_dHeight - m_sModel.m_dLensHeight;
}

SimPose_t CCeilingRenderer::CameraPose(const SimPose_t& robot) const {
    const SimPoint_t at = SIM_RobotToWorld(robot, {m_sModel.m_dMountX, m_sModel.m_dMountY});
    return {at.m_dX, at.m_dY, robot.m_dTheta + m_sModel.m_dMountTheta};
}

CCeilingRenderer::eSurface_t CCeilingRenderer::FirstSurface(double cx, double cy, double dx, double dy,
                                                            const std::vector<CeilingSegment_t>& walls,
                                                            double* at) const {
    const double lens = m_sModel.m_dLensHeight;
    double wallAt = std::numeric_limits<double>::infinity();
    for (const CeilingSegment_t& w : walls) {
        const double ex = w.m_dX1 - w.m_dX0, ey = w.m_dY1 - w.m_dY0;
        const double wx = w.m_dX0 - cx, wy = w.m_dY0 - cy;
        // Solves camera + s * d = wall start + t * e, where s is the height above the lens and t
        // the fraction along the wall. For a wall from (1000, -500) to (1000, 500), a camera at
        // the origin and d = (0.5, 0), the values after the sign flip are det 500, ns 1e6 and nt
        // 250: met at 2000 mm, halfway along.
        double det = ex * dy - ey * dx;
        double ns = ex * wy - wx * ey;  // s = ns / det, t = nt / det: compared before dividing
        double nt = dx * wy - dy * wx;
        // With det positive, the comparisons below can multiply by it without turning round.
        if (det < 0.0) {
            det = -det;
            ns = -ns;
            nt = -nt;
        }
        // The det test must come first: it drops parallel and straight-up rays, and infinity times
        // a zero det would not be a number.
        if (det < 1e-12 || ns <= 0.0 || nt < 0.0 || nt > det || ns >= wallAt * det) {
            continue;
        }
        wallAt = ns / det;
    }
    // The first hit in list order is returned, not the lowest, and tops come before beams, so tops
    // must lie below beams. One at or below the lens hides nothing.
    for (const CeilingRect_t& top : m_oScene.TableTops()) {
        *at = top.m_dHeight - lens;
        if (*at > 0.0 && *at < wallAt && Inside(top, cx + *at * dx, cy + *at * dy)) {
            return eSURFACE_TABLE;
        }
    }
    for (const CeilingRect_t& beam : m_oScene.Beams()) {
        *at = beam.m_dHeight - lens;
        if (*at > 0.0 && *at < wallAt && Inside(beam, cx + *at * dx, cy + *at * dy)) {
            return eSURFACE_BEAM;
        }
    }
    *at = CeilingDistance();
    if (*at < wallAt) {
        return eSURFACE_CEILING;
    }
    *at = wallAt;
    return eSURFACE_WALL;
}

float CCeilingRenderer::Radiance(double cx, double cy, double dx, double dy,
                                 const std::vector<CeilingSegment_t>& walls) const {
    double at = 0.0;
    switch (FirstSurface(cx, cy, dx, dy, walls, &at)) {
        case eSURFACE_TABLE:
            return m_oScene.TableRadiance();
        case eSURFACE_BEAM:
            return m_oScene.BeamRadiance(cx + at * dx, cy + at * dy);
        case eSURFACE_CEILING:
            return m_oScene.CeilingRadiance(cx + at * dx, cy + at * dy);
        case eSURFACE_WALL:
        default:
            // `at` is measured from the lens, the wall's shade from the floor.
            return m_oScene.WallRadiance(m_sModel.m_dLensHeight + at);
    }
}

// Works in m_afScratch, so one renderer cannot run two of these at once.
void CCeilingRenderer::Render(const SimPose_t& robot, float response, uint64_t noiseSeed, uint8_t* luma) {
    const SimPose_t camera = CameraPose(robot);
    const double c = std::cos(camera.m_dTheta * SIM_DEG2RAD), s = std::sin(camera.m_dTheta * SIM_DEG2RAD);
    // Only the walls within the view can stop a ray before the ceiling.
    const double reach = m_fViewRadius * CeilingDistance();
    std::vector<CeilingSegment_t> near;
    for (const CeilingSegment_t& w : m_oScene.Walls()) {
        const double ex = w.m_dX1 - w.m_dX0, ey = w.m_dY1 - w.m_dY0;
        const double length2 = ex * ex + ey * ey;
        // Nearest point of the wall to the camera, clamped to its ends; a wall of no length counts
        // as its first point.
        double t =
            length2 > 0.0 ? ((camera.m_dX - w.m_dX0) * ex + (camera.m_dY - w.m_dY0) * ey) / length2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        if (std::hypot(w.m_dX0 + t * ex - camera.m_dX, w.m_dY0 + t * ey - camera.m_dY) <= reach) {
            near.push_back(w);
        }
    }
    for (int i = 0; i < SIMCAM_PIXELS; ++i) {
        const Ray_t& ray = m_asRays[static_cast<size_t>(i)];
        if (ray.m_fVignette <= 0.0f) {
            m_afScratch[static_cast<size_t>(i)] = 0.0f;
            continue;
        }
        const double dx = c * ray.m_fX - s * ray.m_fY, dy = s * ray.m_fX + c * ray.m_fY;
        // Left unclipped above 255, so the blur carries a lamp's excess light into its neighbours.
        m_afScratch[static_cast<size_t>(i)] =
            Radiance(camera.m_dX, camera.m_dY, dx, dy, near) * ray.m_fVignette * response * 255.0f;
    }
    // A slight blur of the lens: [1 2 1] across, then down, with the noise added at the end.
    uint64_t state = Mix(noiseSeed + 0x9E3779B97F4A7C15ULL);
    std::vector<float>& a = m_afScratch;
    for (int v = 0; v < SIMCAM_HEIGHT; ++v) {
        float* row = &a[static_cast<size_t>(v * SIMCAM_WIDTH)];
        // The blur is in place, so the unblurred left neighbour is kept aside. Edges repeat their
        // own pixel, and 0 100 0 becomes 25 50 25.
        float previous = row[0];
        for (int u = 0; u < SIMCAM_WIDTH; ++u) {
            const float next = row[std::min(u + 1, SIMCAM_WIDTH - 1)];
            const float here = row[u];
            row[u] = 0.25f * (previous + 2.0f * here + next);
            previous = here;
        }
    }
    for (int u = 0; u < SIMCAM_WIDTH; ++u) {
        float previous = a[static_cast<size_t>(u)];
        for (int v = 0; v < SIMCAM_HEIGHT; ++v) {
            const size_t i = static_cast<size_t>(v * SIMCAM_WIDTH + u);
            const float next = a[static_cast<size_t>(std::min(v + 1, SIMCAM_HEIGHT - 1) * SIMCAM_WIDTH + u)];
            const float here = a[i];
            const float value = 0.25f * (previous + 2.0f * here + next);
            previous = here;
            // One step per pixel, column by column: swapping the loops would change the image a
            // seed gives. The noise uses bits from 16 up, as the lowest bits of such a generator
            // repeat quickly.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // Two uniform parts: a triangular spread in [-1, 1).
            const float noise =
                static_cast<float>(((state >> 16) & 0xFFFF) + ((state >> 40) & 0xFFFF)) / 65536.0f - 1.0f;
            const float level = value + kNoiseLevels * noise;
            // Rounds to nearest; a level just under 255 becomes at most 255.5 and is cut to 255,
            // so the byte cannot wrap.
            luma[i] = static_cast<uint8_t>(level <= 0.0f ? 0.0f : (level >= 255.0f ? 255.0f : level + 0.5f));
        }
    }
}

std::vector<LampView_t> CCeilingRenderer::LampsInView(const SimPose_t& robot) const {
    const SimPose_t camera = CameraPose(robot);
    const double c = std::cos(camera.m_dTheta * SIM_DEG2RAD), s = std::sin(camera.m_dTheta * SIM_DEG2RAD);
    const double z = CeilingDistance();
    std::vector<LampView_t> views;
    for (const CeilingLamp_t& lamp : m_oScene.Lamps()) {
        const double wx = lamp.m_sRect.m_dX - camera.m_dX, wy = lamp.m_sRect.m_dY - camera.m_dY;
        // The inverse of the turn in Render: from world to camera frame.
        const double x = c * wx + s * wy, y = -s * wx + c * wy;
        const double du = x * m_sModel.m_dFocal / z, dv = y * m_sModel.m_dFocal / z;
        const double radius = std::hypot(du, dv);
        const double scale = radius > 0.0 ? Distort(radius, m_sModel.m_dK) / radius : 1.0;
        const LampView_t view = {lamp.m_nId, m_sModel.m_dCenterX + du, m_sModel.m_dCenterY + dv,
                                 m_sModel.m_dCenterX + du * scale, m_sModel.m_dCenterY + dv * scale};
        double at = 0.0;
        // The frame test comes first and spares the search for lamps outside it. The ray then aims
        // at the lamp's centre, reaching it at height z, and is tried against every wall.
        if (view.m_dUd >= 0.0 && view.m_dUd < SIMCAM_WIDTH && view.m_dVd >= 0.0 &&
            view.m_dVd < SIMCAM_HEIGHT &&
            FirstSurface(camera.m_dX, camera.m_dY, wx / z, wy / z, m_oScene.Walls(), &at) ==
                eSURFACE_CEILING) {
            views.push_back(view);
        }
    }
    return views;
}
