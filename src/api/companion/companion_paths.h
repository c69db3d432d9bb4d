#pragma once

#include <QString>

#include <optional>

struct CompanionStatus;

// The companion gates: pure functions of the status and a request path, full URL or router location. The query and
// fragment never decide whether a path is a companion path; anything that does not parse is not one.

// "/" for a companion base itself ("/api/v1/companion", "/api/v2/companion", "/companion"), the rest from the "/"
// after the base for a path below one, none otherwise (so "/companionship" is not a companion path).
[[nodiscard]] std::optional<QString> companionRelativePath(const QString &pathOrUrl);
[[nodiscard]] bool isCompanionPath(const QString &pathOrUrl);

// Whether the network client may send this request; method is compared in upper case.
[[nodiscard]] bool allowsCompanionRequest(const CompanionStatus &status, const QString &pathOrUrl, const QString &method);
// Whether the router may show this location.
[[nodiscard]] bool allowsCompanionRoute(const CompanionStatus &status, const QString &location);

// System notifications about the companion service ("companion_" target types, "companion." event types).
[[nodiscard]] bool isCompanionNotification(const std::optional<QString> &targetType, const std::optional<QString> &eventType);
// Whether the message center leaves the notification out; nothing is hidden while the status is not loaded.
[[nodiscard]] bool isHiddenCompanionNotification(const std::optional<QString> &targetType,
    const std::optional<QString> &eventType, const CompanionStatus *status);
