#include "pages/share/in_app_share_picker_page.h"

#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_toast.h"
#include "components/legal/legal_page_stack.h"
#include "components/share/share_picker_style.h"
#include "components/share/share_recipient_list.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/notifier_provider.h"
#include "providers/provider_container.h"
#include "services/share/in_app_share_providers.h"
#include "services/share/in_app_share_sender.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/messages/user_display_names.h"
#include "utils/guarded_navigation.h"
#include "utils/route_navigator.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/share/share_recipient_providers.h"
#include "viewmodels/share/share_recipient_search.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kShareChatsTab = 0;
constexpr int kShareFriendsTab = 1;

QLabel *sharePickerLabel(const QString &text, const NuvoTextStyle &style, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// "发送给：" with the name, and the link's title over its summary (or the restriction note) on a tinted card.
QWidget *shareConfirmationContent(const QString &name, const ShareLink &link)
{
    const SharePickerStyle &style = SharePickerStyle::standard();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.gap);
    column->addWidget(sharePickerLabel(QStringLiteral("发送给：") + name, style.body, QStringLiteral("share-confirm-recipient")));
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("share-confirm-card"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#share-confirm-card { background: %1; border-radius: %2px; }")
                            .arg(nuvoCssColor(style.cardTint))
                            .arg(style.cardRadius));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
    const QFontMetrics titleMetrics(style.cardTitle.font);
    QLabel *title = sharePickerLabel(link.presentation.title, style.cardTitle, QStringLiteral("share-confirm-title"));
    title->setMaximumHeight(titleMetrics.lineSpacing() * 2 + 2);
    cardColumn->addWidget(title);
    const QString detail = link.restricted() ? QStringLiteral("对方打开后仍需符合内容访问条件") : link.presentation.summary;
    if (!detail.isEmpty()) {
        QLabel *below = sharePickerLabel(detail, style.note, QStringLiteral("share-confirm-detail"));
        below->setMaximumHeight(QFontMetrics(style.note.font).lineSpacing() * 2 + 2);
        cardColumn->addWidget(below);
    }
    column->addWidget(card);
    return content;
}

} // namespace

InAppSharePickerPage::InAppSharePickerPage(ProviderContainer &container, ShareLink link, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_link(std::move(link))
    , m_identity(container.read(sessionIdentityProvider))
{
    const SharePickerStyle &style = SharePickerStyle::standard();
    setObjectName(QStringLiteral("in-app-share-picker"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, style.pageBackground);
    setPalette(colours);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new NuvoSecondaryAppBar(QStringLiteral("发送给好友／聊天"), this);
    m_appBar->setLeadingTooltip(QStringLiteral("返回"));
    connect(m_appBar, &NuvoSecondaryAppBar::leadingPressed, this, &InAppSharePickerPage::back);
    column->addWidget(m_appBar);

    m_body = new QStackedWidget(this);
    m_form = buildForm();
    m_body->addWidget(m_form);
    m_notCurrent = sharePickerLabel(kNotCurrentText, style.body, QStringLiteral("share-picker-not-current"));
    m_notCurrent->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_notCurrent);
    m_unknown = buildUnknownView();
    m_body->addWidget(m_unknown);
    column->addWidget(m_body, 1);

    const auto redraw = [this](const auto &) { render(); };
    m_container.listen(this, shareChatRecipientsProvider, [this](const auto &) { renderList(false); });
    m_container.listen(this, shareFriendRecipientsProvider, [this](const auto &) { renderList(true); });
    m_container.listen(this, userDisplayNamesProvider, [this](const auto &) { renderList(true); });
    m_container.listen(this, sessionStoreProvider, redraw);
    m_container.listen(this, sessionTerminationBarrierProvider, redraw);
    m_container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &identity) {
        // Leaving the session closes an open confirmation with no.
        if (identity != m_identity && m_dialog)
            m_dialog->finishWith(NuvoAlertDialog::kCancelled);
        render();
    });
    renderList(false);
    renderList(true);
    render();
}

InAppSharePickerPage::~InAppSharePickerPage()
{
    if (m_dialog)
        m_dialog->finishWith(NuvoAlertDialog::kCancelled);
}

QWidget *InAppSharePickerPage::buildForm()
{
    const SharePickerStyle &style = SharePickerStyle::standard();
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, style.gap, 0, 0);
    column->setSpacing(style.gap);
    m_search = new QLineEdit(form);
    m_search->setObjectName(QStringLiteral("share-picker-search"));
    nuvoInputDecoration(QStringLiteral("搜索聊天或好友"), QStringLiteral("搜索聊天或好友"), true).applyTo(m_search);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(style.pageInset, 0, style.pageInset, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        renderList(false);
        renderList(true);
    });
    m_sendingLine = sharePickerLabel(QStringLiteral("正在发送，请稍候…"), style.note, QStringLiteral("share-picker-sending"));
    m_sendingLine->setContentsMargins(style.pageInset, 0, style.pageInset, 0);
    column->addWidget(m_sendingLine);

    m_chats = new ShareRecipientList;
    m_friends = new ShareRecipientList;
    for (ShareRecipientList *list : { m_chats, m_friends }) {
        connect(list, &ShareRecipientList::selected, this,
            [this](const ChatShareRecipient &recipient) { fireAndForget(select(recipient)); });
    }
    connect(m_chats, &ShareRecipientList::retryRequested, this, [this] {
        const auto controller = m_container.read(imConversationsProvider.notifier());
        fireAndForget(controller->refresh());
    });
    connect(m_friends, &ShareRecipientList::retryRequested, this, [this] { m_container.invalidate(friendsProvider); });
    connect(m_chats, &ShareRecipientList::reloadGroupsRequested, this,
        [this] { m_container.invalidate(chatGroupConversationProfilesProvider); });
    m_tabs = new NuvoSecondaryTabView({ QStringLiteral("聊天"), QStringLiteral("好友") },
        [this](int index) -> QWidget * { return index == kShareFriendsTab ? m_friends : m_chats; }, kShareChatsTab,
        nullptr, true, form);
    column->addWidget(m_tabs, 1);
    return form;
}

QWidget *InAppSharePickerPage::buildUnknownView()
{
    const SharePickerStyle &style = SharePickerStyle::standard();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("share-picker-unknown"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(style.pageInset * 2, 0, style.pageInset * 2, 0);
    column->setSpacing(style.gap);
    column->addStretch(1);
    QLabel *title = sharePickerLabel(QStringLiteral("发送结果待确认"), style.dialogTitle);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *detail = sharePickerLabel(QStringLiteral("请到聊天中查看，避免重复发送。"), style.note);
    detail->setAlignment(Qt::AlignCenter);
    column->addWidget(detail);
    m_openChat = new QPushButton(QStringLiteral("查看聊天"), view);
    m_openChat->setObjectName(QStringLiteral("share-picker-open-chat"));
    NuvoTheme::setButtonKind(m_openChat, NuvoButtonKind::Filled);
    column->addWidget(m_openChat);
    column->addStretch(2);
    connect(m_openChat, &QPushButton::clicked, this, &InAppSharePickerPage::openChat);
    return view;
}

void InAppSharePickerPage::setNavigator(RouteNavigator *navigator)
{
    m_navigator = navigator;
}

bool InAppSharePickerPage::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity
        && m_container.read(sessionStoreProvider.notifier())->state().isAuthenticated()
        && !m_container.read(sessionTerminationBarrierProvider.notifier())->isRaised();
}

void InAppSharePickerPage::render()
{
    const bool current = isCurrent();
    m_body->setCurrentWidget(!current ? static_cast<QWidget *>(m_notCurrent)
                                      : (m_unknownRecipient ? m_unknown : m_form));
    const bool blocked = m_sending && current;
    m_appBar->leadingButton()->setEnabled(!blocked);
    LegalPageStack::setBackBlocked(this, blocked);
    m_search->setEnabled(!m_sending);
    m_sendingLine->setVisible(m_sending);
    const bool interactive = !m_sending && !m_confirming;
    m_chats->setInteractive(interactive);
    m_friends->setInteractive(interactive);
    m_tabs->setEnabled(interactive);
}

void InAppSharePickerPage::renderList(bool friends)
{
    const AsyncValue<QList<ChatShareRecipient>> source
        = m_container.read(friends ? shareFriendRecipientsProvider : shareChatRecipientsProvider);
    ShareRecipientListContent content;
    if (source.isLoading()) {
        content.phase = ShareRecipientListContent::Phase::loading;
    } else if (source.hasError()) {
        content.phase = ShareRecipientListContent::Phase::error;
    } else {
        content.phase = ShareRecipientListContent::Phase::ready;
        const QString query = ShareRecipientSearch::query(m_search->text());
        const UserDisplayNames names = m_container.read(userDisplayNamesProvider);
        for (const ChatShareRecipient &recipient : source.value()) {
            if (!ShareRecipientSearch::matches(recipient, query))
                continue;
            QString name = recipient.title;
            if (recipient.key.kind == ImConversationKind::C2c) {
                UserDisplayNameArgs person;
                person.imUserId = recipient.key.targetId;
                person.userId = recipient.friendUserId;
                name = names.resolve(recipient.title, person);
            }
            content.rows.append(ShareRecipientRow { recipient, name });
        }
        content.emptyText = !query.isEmpty() ? QStringLiteral("没有找到匹配的聊天或好友")
            : friends                        ? QStringLiteral("暂无可发送的好友")
                                             : QStringLiteral("暂无聊天，可从好友中选择");
    }
    (friends ? m_friends : m_chats)->setContent(content);
}

QCoro::Task<void> InAppSharePickerPage::select(ChatShareRecipient recipient)
{
    if (m_sending || m_confirming || !isCurrent() || !recipient.isValid())
        co_return;
    QPointer<InAppSharePickerPage> self(this);
    QString name = recipient.title;
    if (recipient.key.kind == ImConversationKind::C2c) {
        UserDisplayNameArgs person;
        person.imUserId = recipient.key.targetId;
        person.userId = recipient.friendUserId;
        name = m_container.read(userDisplayNamesProvider).resolve(recipient.title, person);
    }
    m_confirming = true;
    render();
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("share-confirm-dialog"));
    dialog->setTitle(QStringLiteral("确认发送"));
    dialog->setContentWidget(shareConfirmationContent(name, m_link));
    dialog->setInlineActions(true);
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("发送"), NuvoAlertDialog::kConfirmed);
    m_dialog = dialog;
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    if (!self)
        co_return;
    m_confirming = false;
    m_dialog = nullptr;
    render();
    if (choice != NuvoAlertDialog::kConfirmed || !isCurrent())
        co_return;

    m_sending = true;
    render();
    const std::shared_ptr<InAppShareSender> sender = m_container.read(inAppShareSenderProvider);
    auto sending = sender->send([self] { return self && self->isCurrent(); }, m_link, recipient);
    const ChatShareSendResult result = co_await std::move(sending);
    if (!self)
        co_return;
    m_sending = false;
    render();
    if (!isCurrent())
        co_return;
    switch (result.state) {
    case ChatShareSendState::sent:
        NuvoToast::show(this, result.message, NuvoToastType::Success);
        back();
        break;
    case ChatShareSendState::failed:
        NuvoToast::show(this, result.message, NuvoToastType::Error);
        break;
    case ChatShareSendState::unknown:
        m_unknownRecipient = recipient;
        render();
        break;
    case ChatShareSendState::sessionChanged:
        break;
    }
}

void InAppSharePickerPage::back()
{
    if (m_sending && isCurrent())
        return;
    hide();
    deleteLater();
}

void InAppSharePickerPage::openChat()
{
    if (!m_unknownRecipient || !isCurrent())
        return;
    const ChatShareRecipient &recipient = *m_unknownRecipient;
    const std::optional<QString> avatar
        = recipient.avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(recipient.avatarUrl);
    const QString location = recipient.key.kind == ImConversationKind::C2c
        ? AppRoutes::c2cConversationPath(recipient.key.targetId, recipient.title, avatar)
        : AppRoutes::groupConversationPath(recipient.key.targetId, recipient.groupId.value_or(0), recipient.title, avatar);
    fireAndForget(GuardedNavigation::pushGuarded(m_navigator.data(), location));
}

QCoro::Task<void> InAppSharePickerPage::present(
    QWidget *context, ProviderContainer &container, ShareLink link, RouteNavigator *navigator)
{
    auto *page = new InAppSharePickerPage(container, std::move(link));
    page->setNavigator(navigator);
    auto showing = LegalPageStack::present(context, page);
    co_await std::move(showing);
}
