#pragma once

#include <QString>

// Times on the wire: ISO-8601 with milliseconds in Beijing time ("2026-12-17T09:20:00.000+08:00"); stored as
// milliseconds since the epoch.
namespace times {

[[nodiscard]] qint64 nowMs();
[[nodiscard]] QString iso(qint64 epochMs);
[[nodiscard]] QString nowIso();
// Parses an ISO-8601 text with a zone; nullopt for anything else.
[[nodiscard]] std::optional<qint64> parseIso(const QString &text);

} // namespace times
