#pragma once

namespace chart {

// Maps the values of one axis linearly onto pixel coordinates and back. A
// reversed axis is just a map whose two pixel ends are swapped.
class AxisMap
{
public:
    AxisMap() = default;
    AxisMap(double minValue, double maxValue, double pixelAtMin, double pixelAtMax)
        : m_min(minValue)
        , m_max(maxValue)
        , m_pixMin(pixelAtMin)
        , m_pixMax(pixelAtMax)
    {}

    double toPixel(double value) const
    {
        if (m_max == m_min)
            return m_pixMin;
        return m_pixMin + (value - m_min) * (m_pixMax - m_pixMin) / (m_max - m_min);
    }

    double toValue(double pixel) const
    {
        if (m_pixMax == m_pixMin)
            return m_min;
        return m_min + (pixel - m_pixMin) * (m_max - m_min) / (m_pixMax - m_pixMin);
    }

    bool contains(double value) const
    {
        return m_min <= m_max ? value >= m_min && value <= m_max : value >= m_max && value <= m_min;
    }

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }

private:
    double m_min = 0;
    double m_max = 1;
    double m_pixMin = 0;
    double m_pixMax = 1;
};

}
