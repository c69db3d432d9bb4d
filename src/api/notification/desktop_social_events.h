#pragma once

#include "async/cancel_token.h"
#include "providers/provider.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// A sequence of the social event stream: a decimal integer above 0, of any length.
[[nodiscard]] bool isDesktopSequence(const QString &text);

// One social event of the user's stream: its sequence (a decimal integer above 0 of any size), its type, the
// refresh target ("destination" and "group_id", as received; either may be absent) and whether it asks for an
// alert. The category is "friend" for the "friend." types and "group" for the others.
struct DesktopSocialEvent final {
    QString sequence;
    QString eventType;
    Json refresh = Json::object();
    bool notify = false;

    [[nodiscard]] QString category() const;
    // Fails with "Invalid desktop event" for a bad sequence or an unknown type.
    [[nodiscard]] static DesktopSocialEvent fromJson(const Json &object);
};

struct DesktopSocialPage final {
    QList<DesktopSocialEvent> items;
    QString nextCursor;
    bool hasMore = false;

    // The envelope's data: an object whose "items" is a list of objects.
    [[nodiscard]] static DesktopSocialPage decode(const Json &data);
};

// The desktop's social event stream on the server.
class DesktopSocialNotificationRepository {
public:
    static constexpr int kPageLimit = 50;

    virtual ~DesktopSocialNotificationRepository() = default;
    // The events after `after` (the start of the stream's news when absent), at most 50.
    [[nodiscard]] virtual QCoro::Task<DesktopSocialPage> fetchPage(
        std::optional<QString> after, CancelTokenPtr cancelToken) = 0;
    // One event by its sequence: at least "destination" and, for a group's page, "group_id".
    [[nodiscard]] virtual QCoro::Task<Json> fetchEvent(QString sequence, CancelTokenPtr cancelToken) = 0;
};

extern const Provider<std::shared_ptr<DesktopSocialNotificationRepository>> desktopSocialNotificationRepositoryProvider;
