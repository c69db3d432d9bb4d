#pragma once

#include "viewmodels/mine/notification_settings_category.h"
#include "viewmodels/mine/notification_settings_view_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MineDetailScaffold;
class MineSettingSwitchRow;
class NuvoRebuiltScrollArea;
class QVBoxLayout;
class RouteNavigator;

// "通知与推送" and, with a category, one of its three category screens: draws its holder's rows and forwards
// every switch, the quiet-hours sheet and the retries to it. Push changes and the sheet run through the
// navigator's modal guard, so a second one while the first runs is dropped.
class NotificationSettingsPage final : public QWidget {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *(QWidget *page)>;

    NotificationSettingsPage(std::unique_ptr<NotificationSettingsViewModel> viewModel, QWidget *parent = nullptr);
    ~NotificationSettingsPage() override;

    void setNavigatorLookup(NavigatorLookup lookup) { m_navigatorOf = std::move(lookup); }
    void setBackAction(std::function<void()> back) { m_back = std::move(back); }

    [[nodiscard]] NotificationSettingsViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] MineDetailScaffold *scaffold() const { return m_scaffold; }
    // Opens the quiet-hours sheet for the loaded preference and saves its choice.
    QCoro::Task<void> editQuietHours();

private:
    // The content for the holder's state, or nullptr while the one shown is still right.
    [[nodiscard]] QWidget *rebuild();
    QWidget *buildContent(const NotificationSettingsScreenState &state);
    QWidget *buildGroup(const NotificationSwitchGroup &group, QList<QWidget *> extras);
    QWidget *buildSwitch(const NotificationSwitchItem &item);
    QWidget *buildQuietHoursRow(const NotificationSettingsScreenState &state);
    void toggle(NotificationSwitch id, bool value);
    void open(const QString &location);
    [[nodiscard]] RouteNavigator *navigator();

    std::unique_ptr<NotificationSettingsViewModel> m_viewModel;
    NavigatorLookup m_navigatorOf;
    std::function<void()> m_back;
    MineDetailScaffold *m_scaffold = nullptr;
    NuvoRebuiltScrollArea *m_scroll = nullptr;
    std::optional<NotificationSettingsScreenState> m_drawn;
};
