#pragma once

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

namespace testsupport {

// Every QObject made on the main thread while the census is open and not yet destroyed, through Qt's object hooks
// (the ones debugging tools install; a hook installed before is called as well). Objects of other threads (the
// network's connections, the picture decoders) come and go with their work and are left out. One census at a time.
class LiveObjectCensus final {
public:
    LiveObjectCensus();
    ~LiveObjectCensus();
    LiveObjectCensus(const LiveObjectCensus &) = delete;
    LiveObjectCensus &operator=(const LiveObjectCensus &) = delete;

    [[nodiscard]] qsizetype count() const;
    // The live objects by class name.
    [[nodiscard]] QHash<QByteArray, qsizetype> byClass() const;
};

// What grew from `before` to `after`, largest first: "ClassName +3, Other +1" (at most `limit` classes).
[[nodiscard]] QByteArray censusGrowth(
    const QHash<QByteArray, qsizetype> &before, const QHash<QByteArray, qsizetype> &after, int limit = 12);

// The heap in use in bytes once the free memory went back to the system: malloc_trim, then mallinfo2's allocated
// bytes of every arena and of the chunks it mapped on its own.
[[nodiscard]] qint64 heapInUse();

} // namespace testsupport
