#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ctime>

namespace testsupport {

// A test run once per machine time zone (the parameter, such as "America/Los_Angeles"): TZ is set before each case
// and put back after it, so code that must not read the machine's zone shows the same results in every one.
class MachineZoneTest : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        m_savedZone = qgetenv("TZ");
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", GetParam());
        tzset();
    }
    void TearDown() override
    {
        if (m_hadZone)
            qputenv("TZ", m_savedZone);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_savedZone;
    bool m_hadZone = false;
};

} // namespace testsupport
