/*
 * Draws a state object's view of the cancellation requests and sends the user's actions back to
 * it. The constructor builds the fixed widgets once and subscribes to the state; after that
 * render() switches their visibility and rebuildList() makes the request rows anew when their key
 * changes. Clicks go to request() and decide(), which run the state's coroutines and check through
 * a QPointer whether the section still exists. No result is drawn by hand there: what the state
 * publishes comes back through render(). The typed reason lives in the text field alone until it
 * is sent.
 */
#include "components/companion/companion_cancellation_section.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/companion/companion_cancellation_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Compared with QString::size(), so it counts UTF-16 units: an emoji outside the basic plane uses
// two of the 1000.
constexpr int kCancellationReasonLimit = 1000;
constexpr QColor kCancellationInk(0x22, 0x2B, 0x26);
constexpr QColor kCancellationGrey(0x7A, 0x82, 0x7D);

QWidget *cancellationLine(const QString &text, int size, const QColor &color, const QString &key = {})
{
    return companionBenefitText(text, size, 400, color, key);
}

// The 1 px height and the background colour make the visible line; the style sheet turns the
// frame's own border off.
QWidget *cancellationDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #EBEAE6; border: none;"));
    return line;
}

} // namespace

CompanionCancellationSection::CompanionCancellationSection(std::unique_ptr<CompanionCancellationState> state, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    // Read from m_state, because the parameter was moved from in the initialiser list and is null
    // by now.
    setObjectName(m_state->key());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_async = new CompanionAsyncView;
    m_async->setObjectName(QStringLiteral("companion-cancellation-async"));
    m_async->setMinimumHeight(96);
    connect(m_async, &CompanionAsyncView::retryRequested, this, [this] { m_state->refresh(); });
    root->addWidget(m_async);

    m_panel = new CompanionPanel;
    m_panel->setObjectName(QStringLiteral("companion-cancellation-panel"));
    m_title = companionSectionTitle(CompanionCancellationView::kTitle);
    m_title->setObjectName(QStringLiteral("companion-cancellation-title"));
    m_panel->addView(m_title);

    m_list = new QWidget;
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(12);
    m_panel->addView(m_list);

    m_foreign = new QWidget;
    auto *foreignColumn = new QVBoxLayout(m_foreign);
    foreignColumn->setContentsMargins(0, 0, 0, 0);
    foreignColumn->addWidget(cancellationLine(CompanionCancellationView::kForeign, 14, kCancellationInk,
        QStringLiteral("companion-cancellation-foreign")));
    auto *reload = new QPushButton(QStringLiteral("重新加载"));
    reload->setObjectName(QStringLiteral("companion-cancellation-reload"));
    NuvoTheme::setButtonKind(reload, NuvoButtonKind::Text);
    connect(reload, &QPushButton::clicked, this, [this] { m_state->refresh(); });
    foreignColumn->addWidget(reload, 0, Qt::AlignLeft);
    m_panel->addView(m_foreign);

    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("companion-cancellation-form"));
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addWidget(cancellationLine(CompanionCancellationView::kNote, 13, kCancellationGrey, QStringLiteral("companion-cancellation-note")));
    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(QStringLiteral("cancellation-reason"));
    m_reason->setAccessibleName(QStringLiteral("取消原因"));
    m_reason->setPlaceholderText(QStringLiteral("取消原因"));
    // Without this, Tab would insert a tab character and keyboard users could not move on to the
    // button.
    m_reason->setTabChangesFocus(true);
    // Room for three lines of text plus 26 px: with a line spacing of 20 px the field is 20 * 3 +
    // 26 = 86 px high.
    const int line = m_reason->fontMetrics().lineSpacing();
    m_reason->setFixedHeight(line * 3 + 26);
    m_reason->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #D9DCD7; border-radius: 12px; padding: 6px 8px;"
                                           " background: white; } QPlainTextEdit:focus { border-color: #1F6B45; }"
                                           " QPlainTextEdit:disabled { background: #F4F4F1; color: #7A827D; }"));
    // Cuts the text at the limit and keeps the counter in step. QPlainTextEdit has no maximum
    // length of its own, so 1005 units typed or pasted are replaced by the first 1000. That
    // setPlainText raises textChanged again, and the nested call, now within the limit, writes
    // "1000/1000"; hence the return without touching the counter. The caret is then put at the
    // end, as setPlainText would leave it at the start.
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_reason->toPlainText();
        if (text.size() > kCancellationReasonLimit) {
            QTextCursor cursor = m_reason->textCursor();
            m_reason->setPlainText(text.left(kCancellationReasonLimit));
            cursor.setPosition(kCancellationReasonLimit);
            m_reason->setTextCursor(cursor);
            return;
        }
        m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kCancellationReasonLimit));
    });
    form->addWidget(m_reason);
    auto *under = new QHBoxLayout;
    under->setContentsMargins(0, 0, 0, 0);
    m_reasonError = new NuvoLabel;
    m_reasonError->setObjectName(QStringLiteral("companion-cancellation-reason-error"));
    const CompanionStyle &style = CompanionStyle::standard();
    m_reasonError->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
            .arg(nuvoCssColor(style.formError.color))
            .arg(style.formError.pixelSize()));
    // Starts with its own "0/1000" because textChanged has not fired yet. The handler above uses
    // this label, so the field's text must not be changed before this line.
    m_counter = new NuvoLabel(QStringLiteral("0/%1").arg(kCancellationReasonLimit));
    m_counter->setObjectName(QStringLiteral("companion-cancellation-counter"));
    m_counter->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
            .arg(nuvoCssColor(style.formCounter.color))
            .arg(style.formCounter.pixelSize()));
    under->addWidget(m_reasonError, 1);
    under->addWidget(m_counter, 0, Qt::AlignRight);
    form->addLayout(under);
    m_request = new QPushButton(QStringLiteral("向人员申请取消"));
    m_request->setObjectName(QStringLiteral("companion-cancellation-request"));
    NuvoTheme::setButtonKind(m_request, NuvoButtonKind::Outlined);
    connect(m_request, &QPushButton::clicked, this, [this] { request(); });
    form->addWidget(m_request);
    m_panel->addView(m_form);
    root->addWidget(m_panel);

    // The notified view is ignored because render() reads the state itself, which lets the host
    // call it too. Both lines must stay last: render() uses the widgets built above. The direct
    // call draws the state as it stands now, without waiting for a first change.
    m_state->subscribe(this, [this](const CompanionCancellationView &) { render(); });
    render();
}

// Defined here, where CompanionCancellationState is a complete type; the header only declares it,
// and the unique_ptr needs the full type to delete it.
CompanionCancellationSection::~CompanionCancellationSection() = default;

// Draws nothing itself: the block changes when the state notifies the subscription made in the
// constructor, or when the host calls render().
void CompanionCancellationSection::setBooking(const CompanionBooking &booking)
{
    m_state->setBooking(booking);
}

// Picks one of four pictures, in this order: nothing, the async view for a list not yet read or
// failed, the foreign notice, or the list with the form. It may run at any time and any number of
// times, so it sets the visibility of what it shows as well as of what it hides; a widget left out
// would keep its setting from the previous picture.
void CompanionCancellationSection::render()
{
    const CompanionCancellationView &view = m_state->state();
    // A reload of a list already read keeps it on screen, with the form: the reason being typed stays in its
    // field, with the focus and the caret.
    const bool held = view.requests.isLoading() && view.requests.hasValue();
    // A failed read is not settled even if an older value is still held, so the error takes the
    // place of the list.
    const bool settled = (held || !view.requests.isLoading()) && !view.requests.hasError() && view.requests.hasValue();
    // Judged only on a settled list: while it loads or after it failed, the block stays visible to
    // show that. A settled list without items still counts as content if the user can make a
    // request.
    const bool empty = settled && view.requests.value().items.isEmpty() && !view.canRequest();
    // Inside its page the block takes no room (nor the page's spacing) while it shows nothing.
    if (parentWidget())
        setVisible(view.applies() && !empty);
    if (!view.applies() || empty) {
        m_async->hide();
        m_panel->hide();
        return;
    }
    // The builder returns no widget because a list that was read is drawn by the panel instead.
    // show() with these arguments is the async view's own function, not QWidget's, so the
    // visibility is set separately.
    if (!settled) {
        m_panel->hide();
        m_async->setVisible(true);
        m_async->show(view.requests, [](const CompanionPage<CompanionCancellationRequest> &) -> QWidget * { return nullptr; });
        return;
    }
    m_async->hide();
    m_panel->show();
    // Only the notice and its reload button remain in this case. The return leaves the hidden rows
    // and their key as they are, so the list can reappear without a rebuild if nothing changed.
    const bool foreign = view.foreign();
    m_foreign->setVisible(foreign);
    m_title->setVisible(!foreign);
    m_list->setVisible(!foreign);
    m_form->setVisible(!foreign && view.canRequest());
    if (foreign)
        return;
    rebuildList();

    // While the state keeps a body, the field shows that body's reason and cannot be edited, so
    // request() reads the kept text and not a different one. The comparison avoids a needless
    // setPlainText, which would raise textChanged and move the caret.
    const bool locked = view.keptBody.has_value();
    if (locked && m_reason->toPlainText() != view.keptReason())
        m_reason->setPlainText(view.keptReason());
    m_reason->setReadOnly(locked);
    // Only a write takes the field: a reload of the booking or of the list leaves it in the user's hands.
    m_reason->setEnabled(!view.writing() && !locked);
    m_reasonError->setText(view.reasonError);
    // The button follows busy(), while the field above follows writing(): the button can be off
    // while the user goes on typing.
    m_request->setEnabled(!view.busy());
}

// Makes the rows again when the key differs from the last one. The key joins the viewer's role,
// the booking's status, b or i for busy or idle, and a part such as "|r1:accepted:2" for each
// request. The b or i makes it non-empty, so the first call builds. Reasons, times and amounts are
// not in it: a new one reaches the screen once an id, a status, a version or another part of the
// key changes. Anything new that a row depends on has to be covered by the key.
void CompanionCancellationSection::rebuildList()
{
    const CompanionCancellationView &view = m_state->state();
    QString key = view.booking.viewerRole + view.booking.status + (view.busy() ? u'b' : u'i');
    for (const CompanionCancellationRequest &request : view.requests.value().items)
        key += QStringLiteral("|%1:%2:%3").arg(request.id, request.status).arg(request.version);
    if (key == m_listKey)
        return;
    m_listKey = key;
    // takeAt hands over the layout item but not its widget, so both are disposed of here. The
    // widget goes through deleteLater because the rebuild may run inside the click of one of its
    // own buttons; it is hidden first so that it does not show beside the new rows until then.
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    bool first = true;
    for (const CompanionCancellationRequest &request : view.requests.value().items) {
        if (!first) {
            QWidget *divider = cancellationDivider();
            m_listColumn->addWidget(divider);
            divider->show();
        }
        first = false;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("companion-cancellation-") + request.id);
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(cancellationLine(request.reason, 15, kCancellationInk, QStringLiteral("companion-cancellation-reason-text")));
        column->addWidget(cancellationLine(QStringLiteral("申请时间 ") + companionTime(request.requestedAt), 12, kCancellationGrey));
        column->addWidget(companionBenefitText(view.statusText(request.status), 14, 600, kCancellationInk,
            QStringLiteral("companion-cancellation-status")));
        // Each settlement line depends on its value being present, not on its size: an amount of 0
        // that is present is still printed. The staff member's income also needs a staff viewer.
        if (request.status == QLatin1String("accepted")) {
            if (request.serviceStartedAt)
                column->addWidget(cancellationLine(QStringLiteral("实际开始 ") + companionTime(request.serviceStartedAt), 13, kCancellationInk));
            if (request.serviceEndedAt)
                column->addWidget(cancellationLine(QStringLiteral("同意结束 ") + companionTime(request.serviceEndedAt), 13, kCancellationInk));
            if (request.payableMinor)
                column->addWidget(cancellationLine(QStringLiteral("实际服务费 ") + companionMoney(*request.payableMinor), 13, kCancellationInk));
            if (request.refundMinor)
                column->addWidget(cancellationLine(QStringLiteral("未服务部分退款 ") + companionMoney(*request.refundMinor), 13, kCancellationInk));
            if (view.staff() && request.providerIncomeMinor)
                column->addWidget(cancellationLine(QStringLiteral("本段服务报酬 ") + companionMoney(*request.providerIncomeMinor), 13, kCancellationInk));
            column->addWidget(cancellationLine(CompanionCancellationView::kSettlementNote, 12, kCancellationGrey));
        }
        // The state's view decides for each request and each decision apart, so a row may get both
        // buttons, one, or no button row at all.
        const bool accept = view.offersDecision(request, QStringLiteral("accept"));
        const bool reject = view.offersDecision(request, QStringLiteral("reject"));
        if (accept || reject) {
            auto *buttons = new QWidget;
            auto *line = new QHBoxLayout(buttons);
            line->setContentsMargins(0, 4, 0, 0);
            line->setSpacing(8);
            // Copied because the click handler outlives this loop, while request refers into the
            // state's list. The helper below captures by reference, which holds as it is called
            // only within this pass; the connected lambda takes copies.
            const QString id = request.id;
            const auto add = [&](const QString &decision, const QString &label, NuvoButtonKind kind) {
                auto *button = new QPushButton(label);
                button->setObjectName(QStringLiteral("companion-cancellation-%1-%2").arg(decision, id));
                NuvoTheme::setButtonKind(button, kind);
                // Set once, when the button is made. It stays right because busy() is part of the
                // list key, so a change of it builds new buttons.
                button->setEnabled(!view.busy());
                connect(button, &QPushButton::clicked, this, [this, id, decision] { decide(id, decision); });
                line->addWidget(button);
            };
            if (accept)
                add(QStringLiteral("accept"), QStringLiteral("同意取消"), NuvoButtonKind::Filled);
            if (reject)
                add(QStringLiteral("reject"), QStringLiteral("拒绝取消"), NuvoButtonKind::Outlined);
            line->addStretch(1);
            column->addWidget(buttons);
        }
        m_listColumn->addWidget(row);
        // At once, not at the layout's next pass: the block is already on screen.
        row->show();
    }
}

// Sends the field's text as it is at the click. The field is cleared only when the state reports
// success, so a failed request leaves the text for another try; clearing also sets the counter
// back to 0 through textChanged.
void CompanionCancellationSection::request()
{
    QPointer<CompanionCancellationSection> self(this);
    // Captures nothing and takes its values as parameters: those are copied into the coroutine's
    // frame, while captures would go with the temporary lambda. A QCoro task runs at once up to
    // its first suspension, so self is alive at the first line but must be checked after co_await.
    fireAndForget([](QPointer<CompanionCancellationSection> self, QString reason) -> QCoro::Task<void> {
        auto requesting = self->m_state->request(std::move(reason));
        const bool sent = co_await std::move(requesting);
        if (self && sent)
            self->m_reason->clear();
    }(self, m_reason->toPlainText()));
}

// Gives the state the decision together with a confirm step that it can await, so the dialog is
// made here but the state decides when to ask.
void CompanionCancellationSection::decide(const QString &requestId, const QString &decision)
{
    QPointer<CompanionCancellationSection> self(this);
    CompanionCancellationState::Confirm confirm = [self](QString decision) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        const bool accepting = decision == QLatin1String("accept");
        auto *dialog = new NuvoAlertDialog(self);
        dialog->setObjectName(QStringLiteral("companion-cancellation-confirm"));
        dialog->setTitle(accepting ? kAcceptTitle : kRejectTitle);
        dialog->setMessage(accepting
                ? QStringLiteral("确认后立即结束服务。费用按真实开始到本次同意时的实际服务时长计算，最多按约定时长收费，未服务部分退款。")
                : QStringLiteral("拒绝后订单保持服务中，请与用户继续沟通。"));
        dialog->addAction(QStringLiteral("返回"), NuvoAlertDialog::kCancelled);
        dialog->addAction(accepting ? QStringLiteral("同意并结束服务") : QStringLiteral("确认拒绝"), NuvoAlertDialog::kConfirmed);
        auto choosing = dialog->choose();
        const std::optional<int> choice = co_await std::move(choosing);
        // Without a choice the optional is empty and compares unequal, so the answer is no, just
        // as with the back button.
        co_return choice == NuvoAlertDialog::kConfirmed;
    };
    fireAndForget([](QPointer<CompanionCancellationSection> self, QString requestId, QString decision,
                      CompanionCancellationState::Confirm confirm) -> QCoro::Task<void> {
        auto deciding = self->m_state->decide(std::move(requestId), std::move(decision), std::move(confirm));
        co_await std::move(deciding);
    }(self, requestId, decision, std::move(confirm)));
}
