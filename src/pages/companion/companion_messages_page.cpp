/*
 * Shows the messages of one booking and lets the user write new ones, and registers the routes of
 * this page and of three kinds of record page. The constructor builds a fixed frame of summary,
 * thread and composer around a state object that holds the data. Each change of that state runs
 * render(), which refreshes the frame and has threadView() build a new list when the messages or
 * the user differ. Typing, paging, retrying and sending go back to the state. A new list gets its
 * model late, in eventFilter(), at its first show event.
 */
#include "pages/companion/companion_messages_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_message_row_delegate.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_order_record_page.h"
#include "routes/app_router.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_messages_state.h"
#include "viewmodels/companion/companion_order_record_state.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kComposerLines = 4;
constexpr int kThreadPadding = 12;

// A strip above or below the thread's rows holding its buttons or its empty line, centred.
QWidget *threadChrome(const QList<QWidget *> &views, int top, int bottom)
{
    auto *chrome = new QWidget;
    auto *column = new QVBoxLayout(chrome);
    column->setContentsMargins(16, top, 16, bottom);
    column->setSpacing(6);
    for (QWidget *view : views) {
        // Labels take the full width, so long text can wrap and be centred inside it; buttons keep
        // their own width and are centred as widgets.
        if (qobject_cast<QLabel *>(view))
            column->addWidget(view);
        else
            column->addWidget(view, 0, Qt::AlignHCenter);
    }
    return chrome;
}

QToolButton *messagesBarButton(NuvoIconShape icon, const QString &tooltip, const QString &key)
{
    QToolButton *button = companionRefreshButton(tooltip, key);
    button->setIcon(NuvoIcons::icon(icon, CompanionStyle::standard().cardTitle.color, 22));
    return button;
}

} // namespace

CompanionMessagesPage::CompanionMessagesPage(
    std::unique_ptr<CompanionMessagesState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
    , m_state(std::move(state))
{
    const CompanionStyle &style = CompanionStyle::standard();
    setObjectName(QStringLiteral("companion-messages-page"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QFrame;
    top->setObjectName(QStringLiteral("companion-messages-top"));
    top->setStyleSheet(QStringLiteral("#companion-messages-top { background: white; border-bottom: 1px solid %1; }")
                           .arg(style.surfaceBorder.name()));
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 8);
    topColumn->setSpacing(2);
    m_summary = new CompanionMessageBookingSummary;
    connect(m_summary, &CompanionMessageBookingSummary::openRequested, this,
        [this] { push(AppRoutes::companionBookingPath(m_state->state().bookingId)); });
    connect(m_summary, &CompanionMessageBookingSummary::retryRequested, this, [this] { m_state->retryBooking(); });
    topColumn->addWidget(m_summary);
    auto *notice = companionPlainText(QStringLiteral("改期、加时和退款请在预约中提交确认；聊天内容不会直接修改订单。"), 12,
        400, style.cardLine.color, QStringLiteral("companion-messages-notice"));
    notice->setContentsMargins(16, 0, 16, 0);
    topColumn->addWidget(notice);
    column->addWidget(top);

    m_delegate = new CompanionMessageRowDelegate(this);
    m_thread = new CompanionAsyncView;
    m_thread->setObjectName(QStringLiteral("companion-messages-thread"));
    connect(m_thread, &CompanionAsyncView::retryRequested, this, [this] { m_state->retryMessages(); });
    column->addWidget(m_thread, 1);

    auto *bottom = new QFrame;
    bottom->setObjectName(QStringLiteral("companion-messages-composer-strip"));
    bottom->setStyleSheet(QStringLiteral("#companion-messages-composer-strip { background: white; border-top: 1px solid %1; }")
                              .arg(style.surfaceBorder.name()));
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(16, 8, 12, 10);
    bottomColumn->setSpacing(6);
    m_reason = companionPlainText(QString(), 12, 400, style.amber, QStringLiteral("companion-messages-reason"));
    bottomColumn->addWidget(m_reason);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_composer = new QPlainTextEdit;
    m_composer->setObjectName(QStringLiteral("companion-messages-composer"));
    m_composer->setPlaceholderText(QStringLiteral("输入服务沟通内容"));
    m_composer->setTabChangesFocus(true);
    m_composer->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 10px;"
                                             " padding: 2px 6px; }")
                                  .arg(style.pageBackground.name(), style.surfaceBorder.name()));
    m_composer->installEventFilter(this);
    const int line = m_composer->fontMetrics().lineSpacing();
    // Height that is not text: the document margin above and below plus 12 px. With a margin of 4
    // px that is 2 * 4 + 12 = 20 px, which is added to the line heights here and in the handler
    // below.
    const int frame = 2 * int(m_composer->document()->documentMargin()) + 12;
    m_composer->setFixedHeight(line + frame);
    connect(m_composer, &QPlainTextEdit::textChanged, this, [this, line, frame] {
        QString text = m_composer->toPlainText();
        if (text.size() > CompanionMessagesState::kTextLimit) {
            text.truncate(CompanionMessagesState::kTextLimit);
            // Setting the cut text fires textChanged again, and that inner run updates height,
            // counter and state; the return keeps this outer run from doing it twice.
            // setPlainText() also puts the cursor at the start, so it is moved back to the end.
            m_composer->setPlainText(text);
            m_composer->moveCursor(QTextCursor::End);
            return;
        }
        // One to four lines high, as the text grows.
        int lines = 0;
        // Counts lines as laid out, so one paragraph wrapped over three rows counts as three. A
        // block without a layout yet, or with no lines in it, counts as one.
        for (QTextBlock block = m_composer->document()->begin(); block.isValid(); block = block.next())
            lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
        // With a line of 16 px and a frame of 20 px, two lines give 52 px and six are held to
        // four, 84 px; beyond that the box scrolls.
        m_composer->setFixedHeight(qBound(1, lines, kComposerLines) * line + frame);
        m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(CompanionMessagesState::kTextLimit));
        m_state->setComposer(text);
    });
    row->addWidget(m_composer, 1);
    m_send = messagesBarButton(NuvoIconShape::Send, QStringLiteral("发送"), QStringLiteral("companion-messages-send"));
    connect(m_send, &QToolButton::clicked, this, [this] { send(); });
    row->addWidget(m_send, 0, Qt::AlignBottom);
    bottomColumn->addLayout(row);
    m_counter = companionPlainText(QStringLiteral("0/%1").arg(CompanionMessagesState::kTextLimit), 11, 400, style.cardLine.color,
        QStringLiteral("companion-messages-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    bottomColumn->addWidget(m_counter);
    column->addWidget(bottom);

    QToolButton *help = messagesBarButton(
        NuvoIconShape::SupportAgent, QStringLiteral("联系平台客服"), QStringLiteral("companion-messages-help"));
    connect(help, &QToolButton::clicked, this, [this] { push(QStringLiteral("/mine/help")); });
    QToolButton *refresh = companionRefreshAction(this, QStringLiteral("companion-messages-refresh"),
        QStringLiteral("刷新消息"), [this] { fireAndForget(m_state->refresh()); });

    CompanionScaffoldOptions options;
    options.title = QStringLiteral("服务沟通");
    options.body = body;
    options.actions = { help, refresh };
    options.showsCommandError = true;
    options.key = QStringLiteral("companion-messages-scaffold");
    m_scaffold = new CompanionScaffold(std::move(options));
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    m_state->subscribe(this, [this](const CompanionMessagesView &) { render(); });
    // Fills the page before the constructor returns, without relying on subscribe() to call back
    // at once.
    render();
}

CompanionMessagesPage::~CompanionMessagesPage() = default;

NuvoListView *CompanionMessagesPage::threadList() const
{
    return m_threadList.data();
}

void CompanionMessagesPage::render()
{
    const CompanionMessagesView &view = m_state->state();
    m_scaffold->setCommandState(view.commandRunning, view.commandFailure);
    m_summary->show(view.booking);
    const QString reason = view.sendBlockedReason();
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
    const bool enabled = view.composerEnabled();
    m_composer->setReadOnly(!enabled);
    m_composer->setEnabled(enabled);
    m_send->setEnabled(enabled);
    // setPlainText() drops the cursor position and the undo history, so it must not run on every
    // update. It is needed when the state's text parts from the box, for example if the state
    // clears it.
    if (m_composer->toPlainText() != view.composer)
        m_composer->setPlainText(view.composer);
    // The user counts as well as the messages, because it decides which rows are shown as one's
    // own. Other changes, such as a command starting, keep the list and its scroll position.
    if (!m_threadShown || !(m_shownMessages == view.messages) || m_shownUser != view.userId) {
        m_threadShown = true;
        m_shownMessages = view.messages;
        m_shownUser = view.userId;
        m_thread->show(view.messages, [this](const CompanionPage<CompanionMessage> &page) { return threadView(page); });
    }
}

// Builds one page of the thread and returns it without a parent, for m_thread to place. The rows
// come from the state's store; the page argument just decides about the older button and the empty
// line.
QWidget *CompanionMessagesPage::threadView(const CompanionPage<CompanionMessage> &page)
{
    const CompanionMessagesView &view = m_state->state();
    // The holder's rows of this page, oldest first so the newest is at the bottom.
    const std::shared_ptr<PagedStore> rows = m_state->threadRows();

    auto *list = new NuvoListView;
    list->setObjectName(QStringLiteral("companion-messages-") + view.viewedCursor.value_or(QStringLiteral("latest")));
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; border: none; }"));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // Each page opens at its newest message.
    list->setAnchoredAtEnd(true);
    list->setItemDelegate(m_delegate);
    // Being a child of the list, the model dies with it and can be found again by eventFilter().
    // It is not set on the list here.
    auto *model = new PagedListModel(rows, false, list);
    const QString userId = view.userId;
    // Turns a stored item into what a role asks for: the text for DisplayRole, the full row for
    // ContentRole, and an empty value for other roles or for an item that holds no message. The
    // user id is a copy; a change of user brings a new list through render().
    model->setItemData([list, userId](const QVariant &item, int role) -> QVariant {
        const CompanionMessage *message = pagedValue<CompanionMessage>(item);
        if (!message)
            return {};
        // An empty user id never matches, not even a message whose sender id is empty too, so
        // without a known user no row counts as one's own.
        const bool mine = !userId.isEmpty() && userId == message->senderUserId;
        if (role == Qt::DisplayRole)
            return message->text;
        if (role != CompanionMessageRowDelegate::ContentRole)
            return {};
        return QVariant::fromValue(CompanionMessageRowContent {
            companionMessageSender(list, *message, mine), message->text, companionTime(message->createdAt), mine });
    });

    QList<QWidget *> above;
    if (page.nextCursor) {
        const std::optional<QString> older = page.nextCursor;
        QPushButton *button = companionTextButton(QStringLiteral("查看更早消息"), QStringLiteral("companion-messages-older"));
        connect(button, &QPushButton::clicked, this, [this, older] { m_state->showPage(older); });
        above.append(button);
    }
    // The header is set even without a button, since it also gives the 12 px of space above the
    // first row.
    list->setHeaderWidget(threadChrome(above, kThreadPadding, above.isEmpty() ? 0 : 6));
    QList<QWidget *> below;
    if (page.items.isEmpty()) {
        NuvoLabel *empty = companionPlainText(QStringLiteral("暂无服务消息，可以在这里沟通集合时间和行程安排。"), 14,
            400, CompanionStyle::standard().cardLine.color, QStringLiteral("companion-messages-empty"));
        empty->setAlignment(Qt::AlignCenter);
        below.append(empty);
    }
    // A cursor means an older page is on view, so the way back is offered; passing nullopt asks
    // for the newest page again.
    if (view.viewedCursor) {
        QPushButton *latest = companionTextButton(QStringLiteral("返回最新消息"), QStringLiteral("companion-messages-latest"));
        connect(latest, &QPushButton::clicked, this, [this] { m_state->showPage(std::nullopt); });
        below.append(latest);
    }
    list->setFooterWidget(threadChrome(below, below.isEmpty() ? 0 : 6, kThreadPadding));
    // The list takes its rows once it is shown at its size, so it opens at its newest message.
    rows->start();
    list->installEventFilter(this);
    // Must be set before the list is first shown, because eventFilter() recognises the list by
    // this pointer when the show event comes.
    m_threadList = list;
    return list;
}

bool CompanionMessagesPage::eventFilter(QObject *watched, QEvent *event)
{
    // The model check makes this a one-time step: hiding and showing the list again keeps its
    // model and position. The event itself still goes on to the list.
    if (watched == m_threadList && event->type() == QEvent::Show && !m_threadList->model()) {
        if (auto *rows = m_threadList->findChild<PagedListModel *>(QString(), Qt::FindDirectChildrenOnly))
            m_threadList->setModel(rows);
    }
    // Enter makes a new line; Ctrl+Enter sends.
    if (watched == m_composer && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the keypad one. Returning true keeps the key
        // from the editor, so no line break is added to the text being sent.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers().testFlag(Qt::ControlModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CompanionMessagesPage::send()
{
    m_state->setComposer(m_composer->toPlainText());
    // The page is passed as a parameter, not captured: the coroutine copies parameters into its
    // own frame, while the captures of this temporary lambda would be gone after the first
    // suspension. Nothing reads self after the wait.
    fireAndForget([](QPointer<CompanionMessagesPage> self) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto sending = self->m_state->send();
        (void)co_await std::move(sending);
    }(QPointer<CompanionMessagesPage>(this)));
}

void CompanionMessagesPage::push(const QString &location)
{
    if (!m_router)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(m_router->navigatorOf(this), location));
}

void CompanionMessagesPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The page builders run long after this call. The router is held weakly, but the container is
    // a plain pointer and has to outlive them.
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(
        QStringLiteral("/companion/bookings/:booking_id/messages"), [owner, providers](const RouteState &state) -> QWidget * {
            const QString id = state.pathParameter(QStringLiteral("booking_id")).value_or(QString());
            return new CompanionMessagesPage(std::make_unique<CompanionMessagesState>(*providers, id), owner);
        });
    // Takes a kind and returns the page builder for it, so the three routes below share one body.
    // For "/companion/bookings/7/refunds/9" the key holds booking "7", kind refund and record "9";
    // a missing parameter becomes an empty string.
    const auto record = [owner, providers](CompanionRecordKind kind) {
        return [owner, providers, kind](const RouteState &state) -> QWidget * {
            CompanionOrderRecordKey key;
            key.bookingId = state.pathParameter(QStringLiteral("booking_id")).value_or(QString());
            key.kind = kind;
            key.recordId = state.pathParameter(QStringLiteral("record_id")).value_or(QString());
            return new CompanionOrderRecordPage(std::make_unique<CompanionOrderRecordState>(*providers, key), owner);
        };
    };
    router.registerPage(QStringLiteral("/companion/bookings/:booking_id/payments/:record_id"), record(CompanionRecordKind::payment));
    router.registerPage(QStringLiteral("/companion/bookings/:booking_id/refunds/:record_id"), record(CompanionRecordKind::refund));
    router.registerPage(QStringLiteral("/companion/bookings/:booking_id/disputes/:record_id"), record(CompanionRecordKind::dispute));
}
