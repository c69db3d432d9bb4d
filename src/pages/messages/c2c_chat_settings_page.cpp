/*
 * Draws the settings of a chat with one friend and starts the actions offered there: remark,
 * search, mute, pin, clear history, block and remove. The body is rebuilt from the view model's
 * state: stateChanged schedules a rebuild, rebuild() skips a state that is already drawn, and
 * buildBody() picks between spinner, ended notice, error and settings. Rows do not change widgets
 * themselves; they call the view model, and the new state brings the new look. A second view model
 * runs the remove and block actions, and its busy flag is copied into the first, which disables
 * the rows that depend on it. Dialogs are opened from callbacks that first check whether the page
 * still exists.
 */
#include "pages/messages/c2c_chat_settings_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/friends/relationship_confirmations.h"
#include "components/messages/chat_settings_scaffold.h"
#include "components/messages/chat_settings_style.h"
#include "components/messages/clear_chat_history_dialog.h"
#include "components/messages/conversation_remark_sheet.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/messages/modal_question.h"
#include "pages/messages/recent_message_search_page.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "utils/route_navigator.h"
#include "viewmodels/friends/user_relationship_view_model.h"
#include "viewmodels/messages/c2c_chat_settings_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Plain text is forced because names and remarks are shown through this, and QLabel would
// otherwise render text that looks like markup. QColor::name() leaves out the alpha, so a
// translucent style colour would come out opaque.
QLabel *textLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent = nullptr)
{
    auto *label = new NuvoLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

// A white group of rows with hairlines between them.
QWidget *section(const QList<QWidget *> &rows)
{
    const ChatSettingsStyle &s = ChatSettingsStyle::standard();
    auto *box = new QWidget;
    // The palette's window colour is painted only with this switched on.
    box->setAutoFillBackground(true);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window, s.surface);
    box->setPalette(colours);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The divider goes before each row but the first, so three rows get two dividers and a single
    // row gets none.
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            column->addWidget(new MineCardDivider);
        column->addWidget(rows.at(i));
    }
    return box;
}

// Two neighbouring flags are easy to swap: enabled comes first, then destructive.
MineSettingRow *actionRow(const QString &title, const QString &value, std::function<void()> onTap, bool enabled,
    bool destructive, const QString &key)
{
    MineSettingRowOptions options;
    options.title = title;
    options.value = value;
    options.onTap = std::move(onTap);
    options.enabled = enabled;
    options.destructive = destructive;
    options.key = key;
    options.horizontalInset = ChatSettingsStyle::standard().pageInset;
    return new MineSettingRow(options);
}

MineSettingRow *unavailableRow(const QString &title, const QString &key)
{
    // Has no tap handler and is disabled as well, so the row is there to be read only.
    return actionRow(title, QStringLiteral("暂未开放"), {}, false, false, key);
}

// The friend's picture as a rounded square, or a person on light green when there is none or it fails.
QWidget *avatar(const std::optional<QString> &url)
{
    const ChatSettingsStyle &s = ChatSettingsStyle::standard();
    // A function and not one shared widget, because the loading and the error slot each need their
    // own figure: a widget can have just one parent.
    const auto placeholder = [&s] {
        auto *figure = new NuvoLabel;
        figure->setAlignment(Qt::AlignCenter);
        figure->setPixmap(NuvoIcons::icon(NuvoIconShape::Person, s.avatarGlyph, s.avatarSize / 2)
                .pixmap(s.avatarSize / 2, s.avatarSize / 2));
        figure->setStyleSheet(QStringLiteral("background: %1;").arg(s.avatarPlaceholder.name()));
        return figure;
    };
    QWidget *view = nullptr;
    if (url && !url->trimmed().isEmpty()) {
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        // Twice the shown size, so the picture stays sharp on dense screens: an avatar of 60 is
        // cached at 120 by 120.
        options.cacheWidth = s.avatarSize * 2;
        options.cacheHeight = s.avatarSize * 2;
        auto *image = new NuvoNetworkImage(options);
        image->setPlaceholder(placeholder());
        image->setErrorWidget(placeholder());
        image->setUrl(*url);
        view = image;
    } else {
        view = placeholder();
    }
    view->setObjectName(QStringLiteral("c2c_chat_settings_profile_avatar"));
    view->setFixedSize(s.avatarSize, s.avatarSize);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, s.avatarSize, s.avatarSize), s.avatarRadius, s.avatarRadius);
    // Clips the picture and the placeholder alike to the rounded square. The mask is computed once
    // from avatarSize and does not follow a resize, so the fixed size above must stay in step with
    // it.
    view->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    return view;
}

// The header: a tap on it opens the friend's profile when there is a friend user id.
class ContactTile final : public QWidget {
public:
    ContactTile(QWidget *picture, const QString &name, bool tappable, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
        , m_tappable(tappable)
    {
        const ChatSettingsStyle &s = ChatSettingsStyle::standard();
        setObjectName(QStringLiteral("c2c-chat-settings-header"));
        setAccessibleName(QStringLiteral("查看") + name + QStringLiteral("的个人主页"));
        if (tappable)
            setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(s.pageInset, s.headerPadding, s.pageInset, s.headerPadding);
        column->setSpacing(s.headerNameGap);
        column->addWidget(picture, 0, Qt::AlignHCenter);
        QLabel *label = textLabel(name, s.displayName, this);
        label->setObjectName(QStringLiteral("c2c-chat-settings-name"));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(0);
        // Ignoring the width hint keeps a long name from widening the page; the label takes the
        // width of the column instead.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(label);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        // The callback comes last, so nothing in this handler touches the tile after it has run. A
        // tile that is not tappable keeps its callback but never calls it.
        if (m_tappable && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    bool m_tappable;
};

} // namespace

C2cChatSettingsPage::C2cChatSettingsPage(ProviderContainer &container,
    std::unique_ptr<C2cChatSettingsViewModel> viewModel, std::shared_ptr<UserRelationshipViewModel> relationship,
    PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_viewModel(std::move(viewModel))
    , m_relationship(std::move(relationship))
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("c2c-chat-settings"));
    // The scaffold is handed rebuild() as its source of content, and m_scroll comes out of it, so
    // this has to precede the connections that use m_scroll.
    const ChatSettingsScaffold scaffold = buildChatSettingsScaffold(*this, QStringLiteral("聊天详情"),
        QStringLiteral("c2c-chat-settings-app-bar"), ChatSettingsStyle::standard().pageBackground, m_navigation,
        [this] { return rebuild(); });
    m_frame = scaffold.screen;
    m_scroll = scaffold.scroll;
    connect(m_viewModel.get(), &C2cChatSettingsViewModel::toastRequested, this,
        [this](const QString &message, bool error) {
            // An ordinary message passes no type at all, leaving the toast its default look.
            NuvoToast::show(this, message, error ? std::optional(NuvoToastType::Error) : std::nullopt);
        });
    connect(m_viewModel.get(), &C2cChatSettingsViewModel::closeRequested, this, [this](bool result) {
        // Listeners get the result before the page is popped, and the route then returns the same
        // value to whoever pushed it.
        Q_EMIT closeRequested(result);
        if (m_navigation)
            m_navigation->popIfCurrent(this, QVariant(result));
    });
    // Schedules a rebuild instead of running it on the spot, so the row whose handler changed the
    // state is not replaced in the middle of that handler.
    connect(m_viewModel.get(), &StateHolderBase::stateChanged, m_scroll, &NuvoRebuiltScrollArea::scheduleRebuild);
    // Both view models share one busy state this way: while a remove or block runs, the rows drawn
    // from m_viewModel's state are disabled too.
    connect(m_relationship.get(), &StateHolderBase::stateChanged, this,
        [this] { m_viewModel->setBusy(m_relationship->isBusy()); });
    // The first body is drawn from the initial state, and start() comes last, when the connections
    // are in place and no change or toast can be missed.
    m_scroll->rebuild();
    m_viewModel->start();
}

C2cChatSettingsPage::~C2cChatSettingsPage() = default;

void C2cChatSettingsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    const QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/c2c-conversations/:conversation_id/settings"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            C2cChatSettingsArgs args;
            args.peerImUserId = state.pathParameter(QStringLiteral("conversation_id")).value_or(QString());
            // Without this query value the id is 0, which leaves the header untappable and makes
            // openProfile() return early.
            args.friendUserId = state.queryInteger(QStringLiteral("friend_user_id")).value_or(0);
            args.title = state.queryValue(QStringLiteral("title"));
            args.avatarUrl = state.queryValue(QStringLiteral("avatar_url"));
            // Reads friendUserId before the args are moved into the other view model below.
            auto relationship = std::make_shared<UserRelationshipViewModel>(*providers, args.friendUserId);
            return new C2cChatSettingsPage(*providers,
                std::make_unique<C2cChatSettingsViewModel>(*providers, std::move(args)), std::move(relationship),
                navigation);
        });
}

bool C2cChatSettingsPage::isOnTop() const
{
    return m_frame->isCurrent();
}

QWidget *C2cChatSettingsPage::rebuild()
{
    const C2cChatSettingsState &state = m_viewModel->state();
    // An equal state yields null and no new widgets. Whatever the body displays must therefore
    // take part in the state's comparison, or a change to it will not be redrawn.
    if (m_drawn && *m_drawn == state)
        return nullptr;
    // Keeps a copy, since the reference points at the view model's live state and would always
    // equal itself.
    m_drawn = state;
    return buildBody(state);
}

QWidget *C2cChatSettingsPage::buildBody(const C2cChatSettingsState &state)
{
    const ChatSettingsStyle &s = ChatSettingsStyle::standard();
    // buildSettings() dereferences state.preference, so this test is its precondition. Otherwise
    // loading wins over an ended friendship, and the error view takes the rest, including a
    // missing preference without an error.
    if (!state.loading && !state.relationshipEnded && m_viewModel->isCurrent() && !state.error && state.preference)
        return buildSettings(state);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(s.pageInset, s.pageInset, s.pageInset, s.pageInset);
    // One part of the free height goes above and two below: with 300 to spare the message starts
    // 100 down, a little above the middle.
    column->addStretch(1);
    if (state.loading) {
        auto *spinner = new NuvoSpinner(s.spinnerSize, s.spinnerStroke, s.accent);
        spinner->setObjectName(QStringLiteral("c2c-chat-settings-loading"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (state.relationshipEnded) {
        QLabel *ended = textLabel(QStringLiteral("当前好友关系已结束"), s.message);
        ended->setObjectName(QStringLiteral("c2c-chat-settings-ended"));
        column->addWidget(ended, 0, Qt::AlignHCenter);
    } else {
        QLabel *message = textLabel(m_viewModel->errorMessage(), s.message);
        message->setObjectName(QStringLiteral("c2c-chat-settings-error"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        // Added without an alignment so that it gets the full column width to wrap in; the text is
        // centred by the label itself.
        column->addWidget(message);
        auto *retry = new QPushButton(QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("c2c-chat-settings-retry"));
        NuvoTheme::setButtonKind(retry, NuvoButtonKind::Outlined);
        retry->setFixedWidth(s.retryWidth);
        connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->load()); });
        column->addSpacing(s.sheetGap);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    column->addStretch(2);
    return body;
}

QWidget *C2cChatSettingsPage::buildHeader(const C2cChatSettingsState &state)
{
    // An id of 0 means that no friend user id came with the route. openProfile() tests the id
    // again, so the two conditions should be changed together.
    const bool tappable = m_viewModel->args().friendUserId >= 1;
    auto *tile = new ContactTile(avatar(m_viewModel->args().avatarUrl), state.displayName, tappable,
        [this] { openProfile(); });
    return section({ tile });
}

QWidget *C2cChatSettingsPage::buildSettings(const C2cChatSettingsState &state)
{
    const ChatSettingsStyle &s = ChatSettingsStyle::standard();
    const FriendConversationPreference &preference = *state.preference;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, s.sectionGap * 3);
    column->setSpacing(s.sectionGap);
    // The rows below are rebuilt with each new state, so they hold no state of their own; what
    // must survive a rebuild belongs in the view model.
    column->addWidget(buildHeader(state));

    // The remark waits while an action is running, the search does not. "未设置" stands in for a
    // missing remark, not for an empty one.
    column->addWidget(section({
        actionRow(QStringLiteral("好友备注"), state.remark.value_or(QStringLiteral("未设置")),
            [this] { editRemark(); }, !state.busy, false, QStringLiteral("c2c-remark-row")),
        actionRow(QStringLiteral("查找聊天内容"), {}, [this] { openSearch(); }, true, false,
            QStringLiteral("c2c-search-row")),
    }));

    // The state is captured by reference, which holds because the lambda is used only while this
    // method runs. The handler that outlives it captures the change function by value and the
    // page, never the state.
    const auto switchRow = [this, &state](const QString &title, bool value, const QString &key,
                               std::function<C2cPreferenceChange(bool)> change) {
        MineSettingSwitchRowOptions options;
        options.title = title;
        options.value = value;
        options.busy = state.busy;
        options.key = key;
        options.horizontalInset = ChatSettingsStyle::standard().pageInset;
        // While busy the row gets no handler at all, so a second change cannot be started before
        // the first is done.
        if (!state.busy)
            options.onChanged = [this, change](bool next) { fireAndForget(m_viewModel->save(change(next))); };
        return new MineSettingSwitchRow(options);
    };
    // Each switch sends a change with its own field filled and the other two empty: mute is the
    // first field, pin the second. The order inside the braces matters, as nothing names the
    // fields.
    QList<QWidget *> alerts {
        switchRow(QStringLiteral("消息免打扰"), preference.muteNotifications, QStringLiteral("c2c-mute-switch"),
            [](bool next) { return C2cPreferenceChange { next, std::nullopt, std::nullopt }; }),
        switchRow(QStringLiteral("置顶聊天"), preference.pinned, QStringLiteral("c2c-pin-switch"),
            [](bool next) { return C2cPreferenceChange { std::nullopt, next, std::nullopt }; }),
    };
    const auto retryButton = [this](const QString &text, const QString &key, std::function<void()> retry) {
        auto *button = new QPushButton(text);
        button->setObjectName(key);
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
        connect(button, &QPushButton::clicked, this, [retry] { retry(); });
        return button;
    };
    // The retry buttons join the same list as the rows, so section() draws dividers around them
    // too. Both can be there at once, the pin's first.
    if (state.pinPending)
        alerts.append(retryButton(QStringLiteral("置顶设置待同步，点此重试"), QStringLiteral("c2c-pin-retry"),
            [this] { m_viewModel->retryPin(); }));
    if (state.notificationPending)
        alerts.append(retryButton(QStringLiteral("提醒设置待同步，点此重试"), QStringLiteral("c2c-notification-retry"),
            [this] { m_viewModel->retryNotification(); }));
    alerts.append(unavailableRow(QStringLiteral("提醒"), QStringLiteral("c2c-alert-row")));
    column->addWidget(section(alerts));

    column->addWidget(section({ unavailableRow(QStringLiteral("设置当前聊天背景"), QStringLiteral("c2c-background-row")) }));
    // Stays enabled while busy, unlike the block row and the remove button.
    column->addWidget(section({ actionRow(QStringLiteral("清空聊天记录"), {}, [this] { clearHistory(); }, true, false,
        QStringLiteral("c2c-clear-history-row")) }));
    column->addWidget(section({
        unavailableRow(QStringLiteral("投诉"), QStringLiteral("c2c-complaint-row")),
        actionRow(QStringLiteral("加入黑名单"), {}, [this] { blockFriend(); }, !state.busy, true,
            QStringLiteral("c2c-block-row")),
    }));

    auto *remove = new QPushButton(QStringLiteral("删除好友"));
    remove->setObjectName(QStringLiteral("c2c_remove_friend_button"));
    remove->setEnabled(!state.busy);
    remove->setFixedHeight(s.removeButtonHeight);
    remove->setFont(s.removeLabel.font);
    // The first arg() call fills the two colours together, the later ones fill the radius and the
    // disabled colour. Half the height as radius gives round ends: 48 high means 24. The disabled
    // colour is written with its alpha, which the short form would drop.
    remove->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }"
                                         "QPushButton:disabled { background: %4; }")
            .arg(s.danger.name(), s.onDanger.name())
            .arg(s.removeButtonHeight / 2)
            .arg(s.dangerDisabled.name(QColor::HexArgb)));
    connect(remove, &QPushButton::clicked, this, [this] { removeFriend(); });
    auto *removeBox = new QWidget;
    auto *removeLayout = new QVBoxLayout(removeBox);
    // The body column has no side margins, so the button brings its own. The top margin comes on
    // top of the column spacing and doubles the gap before it.
    removeLayout->setContentsMargins(s.pageInset, s.sectionGap, s.pageInset, 0);
    removeLayout->addWidget(remove);
    column->addWidget(removeBox);
    column->addStretch(1);
    return body;
}

void C2cChatSettingsPage::editRemark()
{
    const QPointer<C2cChatSettingsPage> self(this);
    // The view model supplies the current remark and awaits the answer. If the page has gone by
    // then, nullopt is returned and no sheet opens.
    fireAndForget(m_viewModel->editRemark([self](QString initial) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        ConversationRemarkSheetOptions options;
        options.description = QStringLiteral("修改好友备注仅自己可见，更方便识别好友");
        options.initialRemark = initial;
        options.inputKey = QStringLiteral("edit_friend_remark_input");
        options.subjectLabel = QStringLiteral("好友");
        // The options are a local of this coroutine, so they stay alive until the sheet is
        // answered.
        co_return co_await showConversationRemarkSheet(self, options);
    }));
}

void C2cChatSettingsPage::clearHistory()
{
    const QPointer<C2cChatSettingsPage> self(this);
    // This callback is not a coroutine itself: it returns the task of askModalQuestion(). For a
    // page that is gone, it passes on a null navigation and a null widget.
    fireAndForget(m_viewModel->clearHistory([self] {
        return askModalQuestion(self ? self->m_navigation : nullptr, self.data(), showClearChatHistoryDialog);
    }));
}

void C2cChatSettingsPage::openSearch()
{
    // No search is opened once the view model says it is no longer current.
    if (!m_viewModel->isCurrent())
        return;
    fireAndForget(RecentMessageSearchPage::present(this, m_container, m_viewModel->conversationKey()));
}

void C2cChatSettingsPage::openProfile()
{
    const qint64 friendUserId = m_viewModel->args().friendUserId;
    // Opens nothing for a stale chat, a signed-out session, a missing friend id, a page covered by
    // another, or while an earlier tap is being handled.
    if (!m_viewModel->isCurrent() || !m_container.read(sessionStoreProvider).isAuthenticated()
        || friendUserId <= 0 || !isOnTop() || m_openingProfile)
        return;
    // Dropped again on the next pass of the event loop, not when the profile closes. It bridges
    // the moment before the pushed page is on top, after which isOnTop() turns further taps away.
    m_openingProfile = true;
    const QPointer<C2cChatSettingsPage> self(this);
    // A second tap within this frame opens nothing more.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_openingProfile = false;
    });
    // Takes its values as parameters and captures nothing: parameters are copied into the
    // coroutine's frame, while captures would vanish with this temporary lambda at the first
    // suspension.
    fireAndForget(
        [](QPointer<C2cChatSettingsPage> self, QPointer<PageNavigation> navigation, QString location) -> QCoro::Task<void> {
            bool failed = false;
            try {
                co_await navigation->push(location);
            } catch (...) {
                // The exception ends here as a flag. The message appears only if the page still
                // exists, is current and is on top, so it does not turn up over some other page.
                failed = true;
            }
            if (failed && self && self->m_viewModel->isCurrent() && self->isOnTop())
                NuvoToast::show(self, QStringLiteral("个人主页加载失败，请稍后重试"), NuvoToastType::Error);
        }(self, m_navigation, AppRoutes::publicUserProfilePath(friendUserId, true)));
}

void C2cChatSettingsPage::removeFriend()
{
    const QPointer<C2cChatSettingsPage> self(this);
    // Copies, including a share in the relationship view model, so the confirmation can run to its
    // end even if the page and its members are destroyed in the meantime.
    const std::shared_ptr<UserRelationshipViewModel> model = m_relationship;
    const QString name = m_viewModel->nickname();
    const QString peer = m_viewModel->args().peerImUserId.trimmed();
    // The bool goes back to the view model as the outcome of the action; a page that is already
    // gone counts as false, and no confirmation is shown.
    fireAndForget(m_viewModel->runRelationshipAction([self, model, name, peer]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await confirmAndRemoveFriend(self, model, name, peer);
    }));
}

void C2cChatSettingsPage::blockFriend()
{
    const QPointer<C2cChatSettingsPage> self(this);
    const std::shared_ptr<UserRelationshipViewModel> model = m_relationship;
    const QString name = m_viewModel->nickname();
    const QString peer = m_viewModel->args().peerImUserId.trimmed();
    // Follows the same path as removeFriend() and differs in the confirmation it runs, so a change
    // to how one captures or checks the page belongs in the other too.
    fireAndForget(m_viewModel->runRelationshipAction([self, model, name, peer]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await confirmAndBlockUser(self, model, name, peer);
    }));
}
