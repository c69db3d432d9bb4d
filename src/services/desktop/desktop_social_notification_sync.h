#pragma once

#include "api/notification/desktop_social_events.h"
#include "async/cancel_token.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct SocialCycle;

// The route of a social event's refresh target ("destination", and "group_id" for a group's page); "/messages"
// for any other destination. A group id that does not parse fails with "Invalid desktop event".
[[nodiscard]] QString desktopSocialRoute(const Json &refresh);

// Polls the user's social event stream every 15 s while its session is current: refreshes the lists the new
// events touch, raises at most one notification per category (the latest event asking for one) and refreshes the
// badge counts. The first cycle of a sync only learns where the stream stands. Cycles never overlap; the cursor
// moves only past pages whose cursors and sequences check out.
class DesktopSocialNotificationSync final : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool()> current;
        std::function<QCoro::Task<DesktopSocialPage>(std::optional<QString> after, CancelTokenPtr cancelToken)> fetchPage;
        std::function<void(const DesktopSocialEvent &)> refresh;
        std::function<QCoro::Task<void>(DesktopSocialEvent)> notify;
        std::function<QCoro::Task<void>()> refreshSummary;
    };

    static constexpr std::chrono::seconds kPollInterval { 15 };
    static constexpr int kMaxPagesPerCycle = 4;

    explicit DesktopSocialNotificationSync(Hooks hooks);
    ~DesktopSocialNotificationSync() override;

    void start();
    // One cycle; a cycle already running is joined.
    [[nodiscard]] QCoro::Task<void> trigger();
    void dispose();

    [[nodiscard]] std::optional<QString> cursor() const { return m_cursor; }
    [[nodiscard]] bool isPolling() const { return m_timer.isActive(); }

private:
    [[nodiscard]] bool active() const;
    static QCoro::Task<void> cycle(QPointer<DesktopSocialNotificationSync> self, std::shared_ptr<SocialCycle> running);
    static QCoro::Task<void> poll(QPointer<DesktopSocialNotificationSync> self);
    static QCoro::Task<void> refreshSummary(QPointer<DesktopSocialNotificationSync> self);

    Hooks m_hooks;
    CancelTokenPtr m_cancel;
    QTimer m_timer;
    std::optional<QString> m_cursor;
    std::shared_ptr<SocialCycle> m_running;
    bool m_disposed = false;
};
