#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

// The bytes of a fixture kept beside the test that reads it: `testSource` is that test's __FILE__, `name` the
// fixture's path from the test's folder ("fixtures/home_reply.json"). Empty when the file cannot be read.
inline QByteArray fixtureFile(const char *testSource, const QString &name)
{
    QFile file(QFileInfo(QString::fromUtf8(testSource)).dir().filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
