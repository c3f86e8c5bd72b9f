#pragma once
// A second-order section (the Butterworth high and low passes of the robot's noise).
class CRoomAudioBiquad {
public:
    static CRoomAudioBiquad HighPass(double hz, double rate);
    static CRoomAudioBiquad LowPass(double hz, double rate);

    double Filter(double x) {
        const double y = m_dB0 * x + m_dZ1;
        m_dZ1 = m_dB1 * x - m_dA1 * y + m_dZ2;
        m_dZ2 = m_dB2 * x - m_dA2 * y;
        return y;
    }

private:
    double m_dB0 = 1.0, m_dB1 = 0.0, m_dB2 = 0.0, m_dA1 = 0.0, m_dA2 = 0.0;
    double m_dZ1 = 0.0, m_dZ2 = 0.0;
};
