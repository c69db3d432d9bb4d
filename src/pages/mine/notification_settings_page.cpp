/*
 * Draws the notification settings from the view model's state, either as the main screen or as one
 * category's screen. A state change schedules a rebuild, which replaces the whole content unless
 * the state equals the one last drawn. Taps go the other way: a row calls the view model or opens
 * another page, and the resulting state comes back through the next rebuild. Widgets therefore
 * keep no settings of their own. Some switches and the quiet-hours sheet first pass through the
 * navigator's modal guard, and their callbacks hold the page weakly because it may close
 * meanwhile.
 */
#include "pages/mine/notification_settings_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_inline_notice.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "components/mine/mine_value_label.h"
#include "components/mine/support_page_style.h"
#include "components/mine/support_section_label.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/mine/quiet_hours_sheet.h"
#include "utils/guarded_navigation.h"
#include "utils/route_navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBottomGap = 24;

QLabel *notificationDescription(const QString &text)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    auto *label = new NuvoLabel(text);
    label->setWordWrap(true);
    label->setFont(style.note.font);
    // The first arg fills %1 with the colour and the second fills %2 with the side padding, so the
    // order of the two calls matters.
    label->setStyleSheet(QStringLiteral("color: %1; padding: 8px %2px;")
            .arg(nuvoCssColor(style.muted))
            .arg(style.pageInset));
    return label;
}

// Picks the switches that toggle() sends through the modal guard. A switch id that is not listed
// here is written directly, so a new switch that needs the guard has to be added.
bool isPushPreferenceSwitch(NotificationSwitch id)
{
    return id == NotificationSwitch::GroupMessage || id == NotificationSwitch::FriendRequest
        || id == NotificationSwitch::GroupAffairs || id == NotificationSwitch::AnnouncementPush
        || id == NotificationSwitch::SecurityPush;
}

} // namespace

NotificationSettingsPage::NotificationSettingsPage(
    std::unique_ptr<NotificationSettingsViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    // Read through the member, because the constructor parameter has already been moved from and
    // is null here.
    const std::optional<NotificationSettingsCategory> &category = m_viewModel->category();
    setObjectName(category ? QStringLiteral("notification-settings-") + notificationSettingsCategoryInfo(*category).name
                           : QStringLiteral("notification-settings"));
    // A switch that was clicked may be replaced by the new rows: the content is rebuilt after the click was handled.
    m_scroll = new NuvoRebuiltScrollArea([this] { return rebuild(); });
    // The scaffold's background is the page's.
    m_scroll->setShowsBackgroundThrough(true);
    const QString title
        = category ? notificationSettingsCategoryInfo(*category).title : QStringLiteral("通知与推送");
    m_scaffold = MineDetailScaffold::on(this, MineDetailScaffoldOptions { title, m_scroll, nullptr, {}, nullptr, true, {} });
    m_scaffold->setBackAction([this] {
        if (m_back)
            m_back();
    });
    // With this page as the context object, the connection ends when the page is destroyed, so a
    // late message cannot reach it.
    connect(m_viewModel.get(), &NotificationSettingsViewModel::toastRequested, this,
        [this](const QString &message, bool success) {
            NuvoToast::show(this, message, success ? NuvoToastType::Success : NuvoToastType::Error);
        });
    connect(m_viewModel.get(), &StateHolderBase::stateChanged, m_scroll, &NuvoRebuiltScrollArea::scheduleRebuild);
    // Draws the first content at once; later state changes go through scheduleRebuild. The view
    // model must already be set, because the callback given to the scroll area reads its state.
    m_scroll->rebuild();
}

NotificationSettingsPage::~NotificationSettingsPage() = default;

RouteNavigator *NotificationSettingsPage::navigator()
{
    // Asked afresh at each use, since the lookup is set after construction. Callers must be ready
    // for null, which is also the result when no lookup was set.
    return m_navigatorOf ? m_navigatorOf(this) : nullptr;
}

QWidget *NotificationSettingsPage::rebuild()
{
    const NotificationSettingsScreenState &state = m_viewModel->state();
    // m_drawn is empty before the first build, so the first call gets past this check. Afterwards
    // an equal state returns nullptr and the present widgets stay, along with whatever focus or
    // press they have.
    if (m_drawn && *m_drawn == state)
        return nullptr;
    // Records the state together with building it. Building content elsewhere without this step
    // would let the next comparison run against a state that is not on screen.
    m_drawn = state;
    return buildContent(state);
}

QWidget *NotificationSettingsPage::buildContent(const NotificationSettingsScreenState &state)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    const std::optional<NotificationSettingsCategory> &category = m_viewModel->category();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, style.smallGap + 2, 0, kBottomGap);
    column->setSpacing(0);

    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &colors = theme.colors();
    // Adds a notice with a retry button to the column. It captures locals by reference, which
    // holds because it is called just within this method.
    const auto notice = [&](const QString &message, NuvoIconShape icon, const QColor &color, const QString &key,
                            std::function<void()> retry) {
        auto *box = new QWidget;
        box->setObjectName(key);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(style.pageInset, style.smallGap, style.pageInset, 0);
        boxLayout->setSpacing(0);
        boxLayout->addWidget(new MineInlineNotice(MineInlineNoticeOptions { message, icon, color, {} }));
        auto *retryButton = new QPushButton(QStringLiteral("重试"));
        retryButton->setObjectName(key + QStringLiteral("-retry"));
        NuvoTheme::setButtonKind(retryButton, NuvoButtonKind::Text);
        boxLayout->addWidget(retryButton, 0, Qt::AlignRight);
        // The click handler takes its own copy of retry, because the parameter is gone by the time
        // the button is pressed.
        connect(retryButton, &QPushButton::clicked, this, [retry] { retry(); });
        column->addWidget(box);
    };
    // Both notices can be shown together, and the load failure then stands above the pending sync.
    if (state.loadFailed)
        notice(QStringLiteral("部分通知设置加载失败，请重试。"), NuvoIconShape::CloudOff, colors.warning,
            QStringLiteral("notification-load-failure"), [this] { m_viewModel->retryLoad(); });
    if (state.syncPending)
        notice(QStringLiteral("设置已保存，消息提醒尚未同步"), NuvoIconShape::Info, colors.accent,
            QStringLiteral("notification-sync-pending"), [this] { m_viewModel->retrySync(); });

    if (!category) {
        // The main screen draws just the first group, with the quiet-hours row in the same card.
        // value(0) gives a default group when the list is empty, where at(0) would be out of
        // range.
        column->addWidget(buildGroup(state.groups.value(0), { buildQuietHoursRow(state) }));
        column->addWidget(notificationDescription(QStringLiteral("提示音仅保存在本设备，其他通知设置随账号同步。")));
        column->addWidget(new SupportSectionLabel(QStringLiteral("通知分类")));
        QList<QWidget *> rows;
        const QList<NotificationSettingsCategoryInfo> &categories = notificationSettingsCategories();
        for (int i = 0; i < categories.size(); ++i) {
            const NotificationSettingsCategoryInfo info = categories.at(i);
            // A divider goes before each row but the first, so three categories give row, divider,
            // row, divider, row.
            if (i > 0)
                rows.append(new MineCardDivider);
            MineSettingRowOptions options;
            options.title = info.title;
            // Summaries are matched to categories by position, so both lists must keep the same
            // order. A missing entry gives a default value instead of an out-of-range access.
            options.value = state.summaries.value(i);
            options.key = QStringLiteral("notification-category-") + info.name;
            // Copies the path into the handler, because info is a local of this pass of the loop.
            options.onTap = [this, location = info.routePath] { open(location); };
            rows.append(new MineSettingRow(options));
        }
        column->addWidget(new MineSectionCard(
            MineSectionCardOptions { rows, QMargins(style.pageInset, 0, style.pageInset, 0), {}, 12, {} }));
        column->addSpacing(kBottomGap);
        MineSettingRowOptions help;
        help.title = QStringLiteral("提醒说明");
        help.key = QStringLiteral("notification-help-entry");
        help.onTap = [this] { open(QStringLiteral("/mine/notifications/help")); };
        column->addWidget(new MineSectionCard(MineSectionCardOptions {
            { new MineSettingRow(help) }, QMargins(style.pageInset, 0, style.pageInset, 0), {}, 12, {} }));
        column->addWidget(
            notificationDescription(QStringLiteral("若未收到提醒，请在 Windows 设置的“系统 > 通知”中允许 MaroVane 发送通知。")));
    } else {
        // Each category has its own introduction, placed above its groups. A category without a
        // case here would show its groups with no introduction.
        switch (*category) {
        case NotificationSettingsCategory::Chat:
            column->addWidget(notificationDescription(
                QStringLiteral("关闭群消息提醒后，仍可接收消息和查看未读数。好友与群通知遵循各自开关及免打扰设置。")));
            break;
        case NotificationSettingsCategory::Interaction:
            column->addWidget(notificationDescription(QStringLiteral("设置点赞、评论、新粉丝及社区更新的站内通知。")));
            break;
        case NotificationSettingsCategory::System:
            column->addWidget(notificationDescription(QStringLiteral("站内通知和手机推送分别控制，手机推送遵循免打扰设置。")));
            break;
        }
        for (const NotificationSwitchGroup &group : state.groups)
            column->addWidget(buildGroup(group, {}));
    }
    column->addStretch(1);
    return content;
}

// Builds a titled card from the group's switches, followed by the extra rows. The extras must be
// newly made widgets, as the card receives them as its children.
QWidget *NotificationSettingsPage::buildGroup(const NotificationSwitchGroup &group, QList<QWidget *> extras)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SupportSectionLabel(group.title));
    QList<QWidget *> rows;
    for (int i = 0; i < group.items.size(); ++i) {
        rows.append(buildSwitch(group.items.at(i)));
        // A divider follows each switch that has something after it. Two switches and one extra
        // give switch, divider, switch, divider, extra; without the extra the last divider is left
        // out. Several extras would get no dividers between them.
        if (i + 1 < group.items.size() || !extras.isEmpty())
            rows.append(new MineCardDivider);
    }
    rows.append(extras);
    layout->addWidget(new MineSectionCard(MineSectionCardOptions { rows,
        QMargins(style.pageInset, 0, style.pageInset, 0), {}, 12,
        QStringLiteral("notification-group-border-") + group.title }));
    return box;
}

QWidget *NotificationSettingsPage::buildSwitch(const NotificationSwitchItem &item)
{
    MineSettingSwitchRowOptions options;
    options.title = item.title;
    options.value = item.value;
    options.busy = item.busy;
    options.horizontalInset = SupportPageStyle::standard().pageInset;
    options.key = item.key;
    // A disabled item gets no change handler, so operating its row has no way to reach the view
    // model.
    if (item.enabled) {
        const NotificationSwitch id = item.id;
        options.onChanged = [this, id](bool value) { toggle(id, value); };
    }
    return new MineSettingSwitchRow(options);
}

QWidget *NotificationSettingsPage::buildQuietHoursRow(const NotificationSettingsScreenState &state)
{
    MineSettingRowOptions options;
    options.title = QStringLiteral("免打扰时段");
    options.value = state.quietHoursText;
    options.busy = state.quietHoursBusy;
    options.compact = true;
    options.minHeight = 44;
    options.key = QStringLiteral("notification-quiet-hours-row");
    // The row can be tapped once a preference is loaded and while no change to it is running,
    // because the sheet needs a preference to start from.
    if (state.quietHoursPreference && !state.quietHoursBusy)
        options.onTap = [this] { fireAndForget(editQuietHours()); };
    auto *row = new MineSettingRow(options);
    // The row may have no value label, so it is checked before it is named and given its tooltip.
    if (row->valueLabel()) {
        row->valueLabel()->setObjectName(QStringLiteral("notification-quiet-hours-value"));
        row->valueLabel()->setToolTip(nuvoPlainToolTip(state.quietHoursText));
    }
    return row;
}

void NotificationSettingsPage::toggle(NotificationSwitch id, bool value)
{
    // These switches need no navigator, so they go straight to the view model.
    if (!isPushPreferenceSwitch(id)) {
        fireAndForget(m_viewModel->setSwitch(id, value));
        return;
    }
    const QPointer<NotificationSettingsPage> self(this);
    auto guarded = GuardedNavigation::runGuardedModal(QPointer<RouteNavigator>(navigator()), [self, id, value] {
        // Both branches must give a task, so a page that is gone by now is answered with a
        // coroutine that ends at once and changes nothing.
        return self ? self->m_viewModel->setSwitch(id, value) : []() -> QCoro::Task<void> { co_return; }();
    });
    fireAndForget(std::move(guarded));
}

QCoro::Task<void> NotificationSettingsPage::editQuietHours()
{
    // Takes a copy, because the state may be replaced while the sheet is open. The checks repeat
    // those of the row, since this method is public and can be called without it.
    const std::optional<PushPreference> preference = m_viewModel->state().quietHoursPreference;
    if (!preference || m_viewModel->state().quietHoursBusy)
        co_return;
    const QPointer<NotificationSettingsPage> self(this);
    const PushPreference opened = *preference;
    // Checks the page again when the guard runs it, because the sheet is created on that page.
    auto show = [self, opened]() -> QCoro::Task<std::optional<QuietHoursSelection>> {
        if (!self)
            co_return std::nullopt;
        auto *sheet = new QuietHoursSheet(self, opened);
        co_return co_await sheet->choose();
    };
    auto shown = GuardedNavigation::runGuardedModal(QPointer<RouteNavigator>(navigator()), std::move(show));
    const auto outcome = co_await std::move(shown);
    // Order matters here. The page may have closed during the wait, so self is tested before any
    // member is used. The result is an optional inside an optional: the outer one is empty when
    // the guard gives no result, the inner one when the sheet ends without a choice. Just a real
    // selection is saved.
    if (!self || !outcome || !*outcome)
        co_return;
    co_await self->m_viewModel->saveQuietHours(**outcome);
}

void NotificationSettingsPage::open(const QString &location)
{
    fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(navigator()), location));
}
