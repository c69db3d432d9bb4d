#pragma once

#include "api/notification/push_preference.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/mine/notification_settings_rows.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;

// What a notification screen draws.
struct NotificationSettingsScreenState final {
    bool loadFailed = false;
    // A saved push preference still waits to reach the messaging client.
    bool syncPending = false;
    QList<NotificationSwitchGroup> groups;
    // The main screen's quiet-hours row: its text, whether a push save runs, and the preference a tap edits
    // (none while nothing is loaded).
    QString quietHoursText;
    bool quietHoursBusy = false;
    std::optional<PushPreference> quietHoursPreference;
    // One per category, in category order.
    QStringList summaries;

    friend bool operator==(const NotificationSettingsScreenState &, const NotificationSettingsScreenState &) = default;
};

// A choice of the quiet-hours sheet: the minutes only for the daily period.
struct QuietHoursSelection final {
    PushQuietMode mode = PushQuietMode::AllDay;
    std::optional<qint64> startMinute;
    std::optional<qint64> endMinute;
};

// The notification settings screen and its three category screens: it follows the message sound, the push
// preference, the in-app switches and the like switch (keeping the auto-disposing ones alive while the screen is
// open), turns them into rows and routes each change to its holder. Each change runs as a side action of the
// session it started in (switches change independently of each other); failures arrive as toastRequested, and a
// save that was dropped because the account changed or the work was cancelled says nothing.
class NotificationSettingsViewModel final : public ScreenStateHolder<NotificationSettingsScreenState> {
    Q_OBJECT

public:
    NotificationSettingsViewModel(
        ProviderContainer &container, std::optional<NotificationSettingsCategory> category, QObject *parent = nullptr);
    ~NotificationSettingsViewModel() override;

    [[nodiscard]] const std::optional<NotificationSettingsCategory> &category() const { return m_category; }

    QCoro::Task<void> setSwitch(NotificationSwitch id, bool value);
    QCoro::Task<void> saveQuietHours(QuietHoursSelection selection);
    // Reloads every source that failed.
    void retryLoad();
    void retrySync();

Q_SIGNALS:
    void toastRequested(const QString &message, bool success);

protected:
    void showActionError(const QString &message) override;

private:
    void recompute();
    [[nodiscard]] NotificationSources sources() const;
    QCoro::Task<void> change(NotificationSwitch id, bool value);

    ProviderContainer &m_container;
    std::optional<NotificationSettingsCategory> m_category;
};
