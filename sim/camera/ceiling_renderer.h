#pragma once
// Renders the raw luma image the ceiling camera sees at a true robot pose: for each raw pixel the
// ray through the lens (distorted, then undistorted by the division model) meets the first of
// the table tops, beams, ceiling and walls in its way; its radiance times the sensor's response
// and the lens's vignetting, slightly blurred, with sensor noise drawn from a seed, so the same
// pose, response and seed give the same image.
#include <cstdint>
#include <vector>

#include "camera/ceiling_scene.h"
#include "camera/sim_camera_model.h"
#include "world/sim_types.h"

struct LampView_t {
    int m_nId;
    double m_dU, m_dV;    // undistorted grid
    double m_dUd, m_dVd;  // raw image
};

class CCeilingRenderer {
public:
    CCeilingRenderer(const CCeilingScene& scene, const SimCameraModel_t& model);

    const SimCameraModel_t& Model() const { return m_sModel; }
    // Height of the ceiling above the lens, mm.
    double CeilingDistance() const;
    SimPose_t CameraPose(const SimPose_t& robot) const;
    // SIMCAM_PIXELS bytes; response: the sensor's gain on radiance (1 radiance * response fills 255).
    void Render(const SimPose_t& robot, float response, uint64_t noiseSeed, uint8_t* luma);
    // The lamp centres whose raw image falls inside the frame, not hidden by a wall, beam or table.
    std::vector<LampView_t> LampsInView(const SimPose_t& robot) const;

private:
    struct Ray_t {
        float m_fX, m_fY;  // the camera-frame point at unit height above the lens
        float m_fVignette;
    };

    enum eSurface_t { eSURFACE_TABLE, eSURFACE_BEAM, eSURFACE_CEILING, eSURFACE_WALL };
    // The first surface a ray from (cx, cy) at the lens's height meets, going (dx, dy) per mm of
    // height, and the height above the lens where it does.
    eSurface_t FirstSurface(double cx, double cy, double dx, double dy,
                            const std::vector<CeilingSegment_t>& walls, double* at) const;
    float Radiance(double cx, double cy, double dx, double dy,
                   const std::vector<CeilingSegment_t>& walls) const;

    const CCeilingScene& m_oScene;
    SimCameraModel_t m_sModel;
    std::vector<Ray_t> m_asRays;
    float m_fViewRadius;  // of the farthest ray at unit height
    std::vector<float> m_afScratch;
};
