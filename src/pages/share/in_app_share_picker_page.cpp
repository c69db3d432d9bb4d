/*
 * Lets the user pick a chat or friend to send a link to, confirms the choice in a dialog, and
 * shows how the send went. The view model holds all the state; render() redraws from it on each
 * change and picks one of three stacked views: the form, a notice that the page is no longer
 * current, or the unknown-result view. A tap on a recipient runs select(), which hands the view
 * model a callback that asks through confirm(). The view model can withdraw that question or
 * finish the page by signal, and leaving is refused while it blocks going back.
 */
#include "pages/share/in_app_share_picker_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_toast.h"
#include "components/legal/legal_page_stack.h"
#include "components/share/share_picker_style.h"
#include "components/share/share_recipient_list.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "providers/provider_container.h"
#include "utils/guarded_navigation.h"
#include "utils/route_navigator.h"
#include "viewmodels/share/in_app_share_picker_view_model.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These indexes must match the order of the labels given to the tab view in buildForm().
constexpr int kShareChatsTab = 0;
constexpr int kShareFriendsTab = 1;

QLabel *sharePickerLabel(const QString &text, const NuvoTextStyle &style, const QString &name = {})
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    // Names and link titles are data, and QLabel would otherwise guess the format and could render
    // markup found in them.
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
    // The id selector limits the tint and the rounded corners to the card; a bare rule would also
    // apply to the labels inside it.
    card->setStyleSheet(QStringLiteral("#share-confirm-card { background: %1; border-radius: %2px; }")
                            .arg(nuvoCssColor(style.cardTint))
                            .arg(style.cardRadius));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
    const QFontMetrics titleMetrics(style.cardTitle.font);
    QLabel *title = sharePickerLabel(link.presentation.title, style.cardTitle, QStringLiteral("share-confirm-title"));
    // Caps the wrapped title at two lines plus 2 pixels: a line spacing of 20 gives 42, and longer
    // text is cut off.
    title->setMaximumHeight(titleMetrics.lineSpacing() * 2 + 2);
    cardColumn->addWidget(title);
    // The restriction note takes the place of the summary. An unrestricted link with an empty
    // summary gets no second label, so no blank line is left on the card.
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

InAppSharePickerPage::InAppSharePickerPage(std::unique_ptr<InAppSharePickerViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    const SharePickerStyle &style = SharePickerStyle::standard();
    setObjectName(QStringLiteral("in-app-share-picker"));

    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("发送给好友／聊天");
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    frame->setBackAction([this] { back(); });

    // The three views are built once and kept in the stack, so switching away from the form and
    // back loses neither the search text nor the lists.
    m_body = new QStackedWidget;
    m_form = buildForm();
    m_body->addWidget(m_form);
    m_notCurrent = sharePickerLabel(kNotCurrentText, style.body, QStringLiteral("share-picker-not-current"));
    m_notCurrent->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_notCurrent);
    m_unknown = buildUnknownView();
    m_body->addWidget(m_unknown);
    frame->setBody(m_body);

    connect(m_viewModel.get(), &InAppSharePickerViewModel::stateChanged, this, &InAppSharePickerPage::render);
    connect(m_viewModel.get(), &InAppSharePickerViewModel::toastRequested, this,
        [this](const QString &message, InAppSharePickerViewModel::ToastKind kind) {
            NuvoToast::show(this, message,
                kind == InAppSharePickerViewModel::ToastKind::success ? NuvoToastType::Success : NuvoToastType::Error);
        });
    connect(m_viewModel.get(), &InAppSharePickerViewModel::finished, this, &InAppSharePickerPage::back);
    // Closing with the cancel result wakes the waiting confirm(), which then answers no to the
    // view model.
    connect(m_viewModel.get(), &InAppSharePickerViewModel::confirmationWithdrawn, this, [this] {
        if (m_dialog)
            m_dialog->finishWith(NuvoAlertDialog::kCancelled);
    });
    // Draws the starting state, for which no signal has come. It has to be last, since render()
    // touches widgets from the app bar, the form and the stack.
    render();
}

InAppSharePickerPage::~InAppSharePickerPage()
{
    // Ends an open question as cancelled while the page's members still exist, so the coroutine
    // waiting in confirm() is not left without an answer.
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
    // Each edit goes straight to the view model; the filtered rows come back through stateChanged
    // and render().
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_viewModel->setSearch(text); });
    m_sendingLine = sharePickerLabel(QStringLiteral("正在发送，请稍候…"), style.note, QStringLiteral("share-picker-sending"));
    m_sendingLine->setContentsMargins(style.pageInset, 0, style.pageInset, 0);
    column->addWidget(m_sendingLine);

    m_chats = new ShareRecipientList;
    m_friends = new ShareRecipientList;
    // Both lists share one selection path, because the recipient itself carries what select()
    // needs; their retry handlers differ.
    for (ShareRecipientList *list : { m_chats, m_friends }) {
        connect(list, &ShareRecipientList::selected, this,
            [this](const ChatShareRecipient &recipient) { fireAndForget(select(recipient)); });
    }
    // The flag tells the view model which list to load again: false for chats, true for friends.
    connect(m_chats, &ShareRecipientList::retryRequested, this, [this] { m_viewModel->retry(false); });
    connect(m_friends, &ShareRecipientList::retryRequested, this, [this] { m_viewModel->retry(true); });
    connect(m_chats, &ShareRecipientList::reloadGroupsRequested, this, [this] { m_viewModel->reloadGroups(); });
    // The builder hands out lists that already exist instead of creating them on demand, because
    // render() writes to both even when the friends tab has not been opened.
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
    // With stretch 1 above and 2 below, the block sits above the middle: 300 spare pixels split
    // into 100 over it and 200 under it.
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
    // Used by openChat() alone, so it has to be set before that button can lead anywhere.
    m_navigator = navigator;
}

bool InAppSharePickerPage::isCurrent() const
{
    return m_viewModel->isCurrent();
}

bool InAppSharePickerPage::sending() const
{
    return m_viewModel->state().sending;
}

bool InAppSharePickerPage::confirming() const
{
    return m_viewModel->state().confirming;
}

namespace {

// Turns a tab's state into a plain value for the list widget. render() compares this value with
// what the list already shows, so anything that must trigger a redraw has to be included here.
ShareRecipientListContent shareRecipientListContent(const ShareRecipientTabState &tab)
{
    ShareRecipientListContent content;
    switch (tab.phase) {
    case ShareRecipientTabState::Phase::loading:
        content.phase = ShareRecipientListContent::Phase::loading;
        break;
    case ShareRecipientTabState::Phase::error:
        content.phase = ShareRecipientListContent::Phase::error;
        break;
    case ShareRecipientTabState::Phase::ready:
        content.phase = ShareRecipientListContent::Phase::ready;
        break;
    }
    for (const ShareRecipientTabState::Entry &entry : tab.entries)
        content.rows.append(ShareRecipientRow { entry.recipient, entry.name });
    content.emptyText = tab.emptyText;
    return content;
}

} // namespace

void InAppSharePickerPage::render()
{
    const InAppSharePickerState &shown = m_viewModel->state();
    // Being no longer current outranks the rest: a page with an unknown recipient still shows the
    // not-current notice once it loses that status.
    m_body->setCurrentWidget(!shown.current ? static_cast<QWidget *>(m_notCurrent)
                                            : (shown.unknownRecipient ? m_unknown : m_form));
    // Leaving is blocked in two places, the app bar button here and the page stack below; back()
    // checks the same state again for other callers.
    m_appBar->leadingButton()->setEnabled(!shown.backBlocked());
    LegalPageStack::setBackBlocked(this, shown.backBlocked());
    // The search field depends on sending alone, while the lists and tabs follow interactive(), so
    // the two can differ.
    m_search->setEnabled(!shown.sending);
    m_sendingLine->setVisible(shown.sending);
    m_chats->setInteractive(shown.interactive());
    m_friends->setInteractive(shown.interactive());
    m_tabs->setEnabled(shown.interactive());
    // Each list is given its content only when it changed, so a send's state changes keep the lists' places.
    const ShareRecipientListContent chats = shareRecipientListContent(shown.chats);
    if (chats != m_chats->content())
        m_chats->setContent(chats);
    const ShareRecipientListContent friends = shareRecipientListContent(shown.friends);
    if (friends != m_friends->content())
        m_friends->setContent(friends);
}

// Hands the recipient to the view model together with a way to ask the user. The parameter is
// taken by value because the coroutine outlives the signal that started it, and nothing after the
// wait touches the page, which may be gone by then.
QCoro::Task<void> InAppSharePickerPage::select(ChatShareRecipient recipient)
{
    QPointer<InAppSharePickerPage> self(this);
    auto selecting = m_viewModel->select(std::move(recipient), [self](QString name) -> QCoro::Task<bool> {
        // The view model may ask later than the tap; if the page has gone meanwhile, the answer is
        // no and no dialog is opened.
        if (!self)
            co_return false;
        auto asking = self->confirm(std::move(name));
        co_return co_await std::move(asking);
    });
    co_await std::move(selecting);
}

// Opens the dialog and suspends until it is answered. Cancelling, a withdrawn question and a
// destroyed page all come out as false.
QCoro::Task<bool> InAppSharePickerPage::confirm(QString name)
{
    QPointer<InAppSharePickerPage> self(this);
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("share-confirm-dialog"));
    dialog->setTitle(QStringLiteral("确认发送"));
    dialog->setContentWidget(shareConfirmationContent(name, m_viewModel->link()));
    dialog->setInlineActions(true);
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("发送"), NuvoAlertDialog::kConfirmed);
    // Stored before waiting, so that the withdrawal handler and the destructor can reach the open
    // dialog.
    m_dialog = dialog;
    auto choosing = dialog->choose();
    // A dialog that ends without a choice yields an empty optional, which does not equal
    // kConfirmed and so counts as no.
    const std::optional<int> choice = co_await std::move(choosing);
    // The page can be destroyed during the wait, so this check must come before any member is
    // used.
    if (!self)
        co_return false;
    m_dialog = nullptr;
    // "发送" answers yes only while the page is still current.
    co_return choice == NuvoAlertDialog::kConfirmed && isCurrent();
}

void InAppSharePickerPage::back()
{
    // Both conditions are needed to refuse: a running send holds the user here, but a page that is
    // no longer current can be left even if its state still blocks going back.
    if (m_viewModel->state().backBlocked() && isCurrent())
        return;
    // The page disappears at once but is deleted from the event loop, because back() can be called
    // from a signal of the view model this page owns, and deleting now would destroy the sender in
    // mid-call.
    hide();
    deleteLater();
}

void InAppSharePickerPage::openChat()
{
    // Without a known chat location the click does nothing.
    if (const std::optional<QString> location = m_viewModel->unknownChatLocation())
        fireAndForget(GuardedNavigation::pushGuarded(m_navigator.data(), *location));
}

QCoro::Task<void> InAppSharePickerPage::present(
    QWidget *context, ProviderContainer &container, ShareLink link, RouteNavigator *navigator)
{
    // Created without a parent and handed to the page stack below; back() is what later deletes
    // it. The link moves into the view model, so it must not be read here afterwards.
    auto *page = new InAppSharePickerPage(std::make_unique<InAppSharePickerViewModel>(container, std::move(link)));
    page->setNavigator(navigator);
    auto showing = LegalPageStack::present(context, page);
    // The caller resumes when the stack's own task completes, not as soon as the page is visible.
    co_await std::move(showing);
}
