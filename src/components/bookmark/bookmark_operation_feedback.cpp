/*
 * Draws the state of a bookmark group controller as a card of text and action buttons, and builds
 * a whole new card whenever that state changes instead of updating labels in place. A click starts
 * a controller call, and what the call changes in the state comes back through stateChanged into
 * render(). Flows that must act after an await run as detached coroutines with their own hold on
 * the controller, because this widget can be destroyed while they wait.
 */
#include "components/bookmark/bookmark_operation_feedback.h"

#include "async/fire_and_forget.h"
#include "components/bookmark/bookmark_dialogs.h"
#include "components/bookmark/bookmark_group_card.h"
#include "components/bookmark/bookmark_sheet_style.h"
#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_css.h"
#include "stores/bookmark/bookmark_group_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *bookmarkFeedbackLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    return label;
}

} // namespace

BookmarkOperationFeedback::BookmarkOperationFeedback(std::shared_ptr<BookmarkGroupController> controller,
    std::function<void()> onSuccess, std::function<bool()> retryGate, QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_onSuccess(std::move(onSuccess))
    , m_retryGate(std::move(retryGate))
{
    setObjectName(QStringLiteral("bookmark-operation-feedback"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // This widget is the receiver, so the connection ends with it even when other owners keep the
    // controller alive.
    connect(m_controller.get(), &StateHolderBase::stateChanged, this, &BookmarkOperationFeedback::render);
    // The signal reports later changes only; this first call draws the state the controller
    // already has.
    render();
}

// Searches all descendants, as the buttons sit deep inside the card, and compares the exact
// visible text. Null when no button carries the label.
QPushButton *BookmarkOperationFeedback::button(const QString &label) const
{
    for (QPushButton *candidate : findChildren<QPushButton *>()) {
        if (candidate->text() == label)
            return candidate;
    }
    return nullptr;
}

// The button joins the row's own layout, so the row must have been given one before the first
// call.
void BookmarkOperationFeedback::addButton(QVBoxLayout *, QWidget *row, const QString &label, const char *kind,
    bool enabled, std::function<void()> action)
{
    auto *button = new QPushButton(label, row);
    button->setProperty("nuvoButton", QString::fromLatin1(kind));
    button->setEnabled(enabled);
    connect(button, &QPushButton::clicked, this, std::move(action));
    row->layout()->addWidget(button);
}

void BookmarkOperationFeedback::render()
{
    if (m_card) {
        // A button of the old card may be the one whose click led here.
        m_card->hide();
        // Deferred deletion lets a click handler still on the stack return before its button is
        // destroyed.
        m_card->deleteLater();
        // The QPointer would clear itself only once the deferred deletion ran. Clearing it now
        // also covers the branch below that returns without making a new card.
        m_card = nullptr;
    }
    const BookmarkGroupControllerState &s = m_controller->state();
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    // Has no parent yet, so the branch that shows nothing must delete it by hand; the other
    // branches pass it to the card.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.buttonRowGap);
    auto *row = new QWidget(content);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(style.buttonRowGap);

    // Either field is enough. An id without a message shows the progress text; a message without
    // an id shows the message alone, because both buttons need a pending un-favourite.
    if (s.unfavoritePostId || s.unfavoriteMessage) {
        column->addWidget(bookmarkFeedbackLabel(s.unfavoriteMessage.value_or(QStringLiteral("正在取消收藏…")), style.body, content));
        if (s.unfavoritePostId) {
            addButton(column, row, QStringLiteral("核对收藏状态"), "outlined", !s.unfavoriting,
                [this] { fireAndForget(m_controller->checkUnfavorite()); });
            if (s.canRetryUnfavorite)
                addButton(column, row, QStringLiteral("重试取消原收藏"), "text", !s.unfavoriting,
                    [this] { runUnfavoriteRetry(); });
        }
    } else if (!s.pendingCommand && !s.operationMessage && !s.savedMessage) {
        // Takes the row and the layouts along, since they hang below it.
        delete content;
        setVisible(false);
        return;
    } else {
        // Heading and body rank the fields differently: a pending command wins the heading, a
        // message wins the body. With both set, the card says "保存结果待确认" above the message text.
        const QString heading = s.pendingCommand ? QStringLiteral("保存结果待确认")
            : s.operationMessage                ? QStringLiteral("本次未保存")
                                                : QStringLiteral("已保存");
        const QString body = s.operationMessage ? *s.operationMessage
            : s.pendingCommand ? QStringLiteral("正在核对原操作，暂勿重复提交。离开页面不会取消已发出的请求。")
                               : QStringLiteral("已同步服务器当前状态");
        column->addWidget(bookmarkFeedbackLabel(heading, style.heading, content));
        column->addWidget(bookmarkFeedbackLabel(body, style.body, content));
        if (s.pendingCommand) {
            addButton(column, row, QStringLiteral("核对保存结果"), "outlined", !s.submitting,
                [this] { runCommandCheck(false); });
            if (s.canRetryOriginal) {
                // A missing gate counts as open. The answer is taken when the card is drawn, so
                // the button keeps it until the next redraw.
                const bool gateOpen = !m_retryGate || m_retryGate();
                addButton(column, row, QStringLiteral("按原内容重试"), "text", !s.submitting && gateOpen,
                    [this] { runCommandCheck(true); });
            }
        } else if (s.operationMessage) {
            addButton(column, row, QStringLiteral("查看当前状态"), "text", !s.loading,
                [this] { fireAndForget(m_controller->reload()); });
        }
    }
    rowLayout->addStretch(1);
    // The stretch is one item itself: a count of 1 means no button was added, while two buttons
    // give 3. An empty row would still cost the column's spacing.
    if (rowLayout->count() > 1)
        column->addWidget(row);
    else
        delete row;
    m_card = new BookmarkGroupCard(content, true, this);
    layout()->addWidget(m_card);
    // At once, not at the layout's queued show: what a click changed is on screen before the next event.
    m_card->show();
    setVisible(true);
}

void BookmarkOperationFeedback::runCommandCheck(bool retry)
{
    // Asked again at the click, because the gate may have closed since the card was drawn.
    if (retry && m_retryGate && !m_retryGate())
        return;
    QPointer<BookmarkOperationFeedback> self(this);
    const std::shared_ptr<BookmarkGroupController> controller = m_controller;
    const std::function<void()> onSuccess = m_onSuccess;
    // Captures nothing and takes all it needs as parameters: those are copied into the coroutine's
    // frame, whereas captures would live in the lambda object, which is gone once this function
    // returns.
    auto run = [](QPointer<BookmarkOperationFeedback> self, std::shared_ptr<BookmarkGroupController> controller,
                   std::function<void()> onSuccess, bool retry) -> QCoro::Task<void> {
        auto task = retry ? controller->retryOriginal() : controller->checkOperation();
        const bool confirmed = co_await std::move(task);
        // A confirmation that arrives after the widget was destroyed is dropped, so onSuccess
        // never runs on behalf of a closed view.
        if (confirmed && self && onSuccess)
            onSuccess();
    };
    fireAndForget(run(self, controller, onSuccess, retry));
}

void BookmarkOperationFeedback::runUnfavoriteRetry()
{
    auto run = [](QPointer<BookmarkOperationFeedback> self,
                   std::shared_ptr<BookmarkGroupController> controller) -> QCoro::Task<void> {
        auto asking = confirmBookmarkAction(self, QStringLiteral("重试取消这条收藏？"),
            QStringLiteral("已经核对当前仍为收藏状态。本次只重试取消原来那一条收藏，不会删除作者内容。"),
            QStringLiteral("重试取消收藏"), QStringLiteral("继续核对"));
        const bool confirmed = co_await std::move(asking);
        // The widget may have gone while the question was open; then nothing is sent, even if the
        // answer was yes.
        if (!confirmed || !self)
            co_return;
        auto retrying = controller->retryUnfavorite();
        (void)co_await std::move(retrying);
    };
    fireAndForget(run(QPointer<BookmarkOperationFeedback>(this), m_controller));
}
