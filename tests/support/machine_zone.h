#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ctime>

namespace testsupport {

// A test run once per machine time zone named by its parameter ("Asia/Shanghai", "America/Los_Angeles", ...):
// rules that are Beijing arithmetic give the same answers in each. The zone the run had comes back afterwards.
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
