#pragma once

#include "serial/porttable.h"
#include "sim/simulatedinstrument.h"
#include "support/checktimes.h"

#include <QList>

#include <map>
#include <memory>

// Starts simulated instruments and points chosen port numbers at their slave
// devices through table(); every other port number reads as missing.
class SimInstrumentFixture
{
public:
    SimInstrumentFixture() = default;
    SimInstrumentFixture(const SimInstrumentFixture &) = delete;
    SimInstrumentFixture &operator=(const SimInstrumentFixture &) = delete;

    // The port number follows the instrument through unplug() and replug().
    sim::SimulatedInstrument &add(int portNumber, const sim::Config &config = {})
    {
        auto &slot = m_instruments[portNumber];
        slot = std::make_unique<sim::SimulatedInstrument>(config);
        return *slot;
    }

    sim::SimulatedInstrument &at(int portNumber) { return *m_instruments.at(portNumber); }

    // Valid as long as the fixture.
    serial::PortTable table()
    {
        return [this](int n) {
            const auto it = m_instruments.find(n);
            return it == m_instruments.end() ? QString() : it->second->portName();
        };
    }

private:
    std::map<int, std::unique_ptr<sim::SimulatedInstrument>> m_instruments;
};
