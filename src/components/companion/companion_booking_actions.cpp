/*
 * Shows a booking's actions as buttons and runs the dialogs those actions need. The constructor
 * builds the buttons from the holder's state and subscribes to it; each later change reaches
 * render(), which rebuilds the buttons only if the shown actions differ and then sets their
 * enabled state. A click goes through trigger() to the holder's perform(), which receives this
 * view and the two guards. The prompt overrides then open dialogs on this view and hand back the
 * answer as a task, where an empty optional or false means that the user gave none.
 */
#include "components/companion/companion_booking_actions.h"

#include "api/companion/companion_catalogue.h"
#include "api/im/friend_summary.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_choice_sheet_show.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace {

// Lays its items left to right and wraps them onto the next row, gap apart both ways.
class CompanionActionFlow final : public QLayout {
public:
    explicit CompanionActionFlow(QWidget *parent, int gap)
        : QLayout(parent)
        , m_gap(gap)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~CompanionActionFlow() override
    {
        // The layout owns its items, so they are deleted here. takeAt() returns null once the list
        // is empty, which ends the loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // value() gives null for an index out of range, as callers walking a QLayout expect.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same placement, so the height reported and the rows laid out cannot differ.
    // The rectangle's height of 0 is not used by place().
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        // The largest minimum width and height among the items, not their sum: the layout may
        // shrink until one item fills a row, and the real height comes from heightForWidth().
        QSize size;
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    // Walks the items once, moves them only if apply is set, and returns the height used. With a
    // width of 200, a gap of 8 and items 90, 90 and 60 wide, all 40 high, the first two start at 0
    // and 98; the third would reach 256, so it goes to the next row at y 48, and the result is 88.
    int place(const QRect &rect, bool apply) const
    {
        int x = rect.x();
        int y = rect.y();
        int rowHeight = 0;
        for (QLayoutItem *item : m_items) {
            // An item wider than the row is cut to the row's width.
            const QSize hint = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
            // The first test keeps a row's first item where it is, so no empty row appears.
            // right() is one less than the true edge, hence the + 1.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += rowHeight + m_gap;
                rowHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + m_gap;
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem *> m_items;
    int m_gap = 0;
};

// The bar's white strip with its thin line on top.
class CompanionActionBar final : public QWidget {
public:
    CompanionActionBar() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CompanionStyle &style = CompanionStyle::standard();
        QPainter painter(this);
        painter.fillRect(rect(), style.actionBar);
        painter.fillRect(QRect(0, 0, width(), 1), style.actionBarLine);
    }
};

// An outlined action in its colour: the warning one for an action that warns.
QString secondaryActionStyle(bool warning)
{
    const CompanionStyle &style = CompanionStyle::standard();
    // The values go in by number, lowest first, so the order of the arg() calls has to follow %1
    // to %6. The radius is half the minimum height, which rounds the ends.
    return QStringLiteral("QPushButton { min-height: 40px; padding: 0 14px; border: 1px solid %1; border-radius: 20px;"
                          " background: %2; font-size: %3px; font-weight: %4; color: %5; }"
                          " QPushButton:disabled { color: %6; }")
        .arg(nuvoCssColor(style.actionBorder), nuvoCssColor(style.surface))
        .arg(style.actionText.pixelSize())
        .arg(style.actionText.weight())
        .arg(nuvoCssColor(warning ? style.actionWarning : style.actionText.color), nuvoCssColor(style.disabledText));
}

// A line in the size and weight of a text style; the label keeps its own family and colour.
NuvoLabel *plainLine(const QString &text, const NuvoTextStyle &textStyle)
{
    auto *label = new NuvoLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(textStyle.pixelSize());
    font.setWeight(QFont::Weight(textStyle.weight()));
    label->setFont(font);
    return label;
}

// What the buttons show: the primary and the other actions with their labels.
QString companionActionsShownKey(const CompanionBookingActionsView &view)
{
    QString key = view.primary ? view.primary->code + u'=' + view.primary->label : QString();
    for (const CompanionBookingAction &action : view.secondary)
        key += u'|' + action.code + u'=' + action.label;
    return key;
}

} // namespace

CompanionBookingActions::CompanionBookingActions(CompanionBookingActionsState *state, CompanionActionsForm form,
    ActionGuard *guard, DelegateSelector selectDelegate, Navigate navigate, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_form(form)
    , m_guard(guard)
    , m_selectDelegate(std::move(selectDelegate))
    , m_navigate(std::move(navigate))
{
    m_state->setParent(this);
    setObjectName(form == CompanionActionsForm::Bar ? QStringLiteral("booking-primary-actions")
            : form == CompanionActionsForm::InPage  ? QStringLiteral("companion-booking-actions")
                                                    : QStringLiteral("companion-booking-list-actions"));
    // build() casts layout() to this type, so the root layout has to be in place before it runs.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    build();
    m_state->subscribe(this, [this](const CompanionBookingActionsView &) { render(); });
    // build() has just stored the matching key, so this first call only applies the busy state to
    // the new buttons.
    render();
}

CompanionBookingActions::~CompanionBookingActions() = default;

QList<QPushButton *> CompanionBookingActions::buttons() const
{
    QList<QPushButton *> shown;
    // The list holds guarded pointers, which turn null when a button is destroyed; those are left
    // out.
    for (const QPointer<QPushButton> &button : m_buttons) {
        if (button)
            shown.append(button);
    }
    return shown;
}

QPushButton *CompanionBookingActions::actionButton(const CompanionBookingAction &action, bool filled, const QString &text)
{
    auto *button = new QPushButton(text.isEmpty() ? action.label : text);
    button->setObjectName(QStringLiteral("companion-action-") + action.code);
    if (filled)
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Filled);
    else
        button->setStyleSheet(secondaryActionStyle(action.warning));
    // The click handler keeps its own copy of the code, because action is a reference that may be
    // gone by the time of the click.
    const QString code = action.code;
    connect(button, &QPushButton::clicked, this, [this, code] { trigger(code); });
    m_buttons.append(button);
    return button;
}

// Fills the empty root layout for the form and records the key of what it was built from. If the
// form has nothing to show it sets m_empty and hides the view; it never clears m_empty, so
// render() does that before calling it again.
void CompanionBookingActions::build()
{
    const CompanionBookingActionsView &view = m_state->state();
    auto *root = static_cast<QVBoxLayout *>(layout());
    m_builtKey = companionActionsShownKey(view);
    // Looks for "reject" among the visible actions, which need not be the same list as the
    // secondary ones.
    const bool acceptWithReject = view.primary && view.primary->code == u"accept"
        && std::any_of(view.visible.begin(), view.visible.end(), [](const auto &action) { return action.code == u"reject"; });

    if (m_form == CompanionActionsForm::Bar) {
        if (!view.primary) {
            m_empty = true;
            setVisible(false);
            return;
        }
        auto *bar = new CompanionActionBar;
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        if (acceptWithReject) {
            // The label is left empty because the next line passes the text to show; the button
            // still triggers "reject".
            const CompanionBookingAction reject { QStringLiteral("reject"), QString(), true };
            QPushButton *other = actionButton(reject, false, QStringLiteral("换一位"));
            NuvoTheme::setButtonKind(other, NuvoButtonKind::Outlined);
            // Drops the style sheet that actionButton() set for a secondary action, so that it
            // does not override the outlined kind.
            other->setStyleSheet(QString());
            row->addWidget(other, 1);
        }
        // The stretches share the width 1 to 2: in a bar 344 wide, margins and spacing leave 300,
        // so the buttons get 100 and 200 if their minimum sizes allow it.
        row->addWidget(actionButton(*view.primary, true), 2);
        root->addWidget(bar);
        return;
    }

    QList<CompanionBookingAction> secondary = view.secondary;
    // The bar form already offers "reject" beside "accept", so the page's panel leaves it out. A
    // list row has no bar and keeps it.
    if (m_form == CompanionActionsForm::InPage && acceptWithReject)
        secondary.removeIf([](const CompanionBookingAction &action) { return action.code == u"reject"; });
    const bool primaryShown = m_form == CompanionActionsForm::List && view.primary;
    if (secondary.isEmpty() && !primaryShown) {
        m_empty = true;
        setVisible(false);
        return;
    }
    auto *panel = new CompanionPanel;
    if (primaryShown)
        panel->addView(actionButton(*view.primary, true));
    if (!secondary.isEmpty()) {
        panel->addView(companionSectionTitle(QStringLiteral("预约管理")));
        auto *wrap = new QWidget;
        // The flow is handed its widget as parent and so becomes that widget's layout, which makes
        // the buttons added to it children of wrap.
        auto *flow = new CompanionActionFlow(wrap, 8);
        for (const CompanionBookingAction &action : secondary)
            flow->addWidget(actionButton(action, false));
        panel->addView(wrap);
    }
    root->addWidget(panel);
}

void CompanionBookingActions::setVisible(bool visible)
{
    // show() comes through here as well, so a host cannot reveal an empty view by that route.
    // m_empty has to be up to date before the call.
    QWidget::setVisible(visible && !m_empty);
}

void CompanionBookingActions::setBooking(const CompanionBooking &booking)
{
    m_state->setBooking(booking);
}

void CompanionBookingActions::render()
{
    // A new read with other actions (the booking moved on) brings their buttons; the view itself stays, so a
    // flow it runs keeps going.
    if (companionActionsShownKey(m_state->state()) != m_builtKey) {
        // Taking an item out of the layout leaves its widget a child of this view, so the widget
        // is hidden at once and deleted separately. deleteLater() waits for the event loop, so a
        // button whose click is still being handled is not destroyed during it.
        while (QLayoutItem *item = layout()->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        // The old buttons still exist until the event loop runs, so their pointers are not null
        // yet and must be removed, or buttons() would return them beside the new ones.
        m_buttons.clear();
        // Cleared before build(), which only ever sets it; the old value tells whether the view
        // was hidden for want of actions.
        const bool wasEmpty = std::exchange(m_empty, false);
        build();
        // build() hides an empty view but does not show a filled one, so a view that has just
        // gained its first actions is shown here.
        if (wasEmpty && !m_empty)
            QWidget::setVisible(true);
    }
    // Done on every call and after any rebuild, so new buttons also start disabled while an action
    // is running.
    const bool busy = m_state->state().busy;
    for (QPushButton *button : buttons())
        button->setEnabled(!busy);
}

void CompanionBookingActions::trigger(const QString &action)
{
    // Callers can reach this without a button, so disabled buttons alone would not stop a second
    // action.
    if (m_state->state().busy)
        return;
    fireAndForget(m_state->perform(action, this, m_guard, &m_modalGuard));
}

QCoro::Task<std::optional<QString>> CompanionBookingActions::askText(CompanionActionText ask)
{
    CompanionTextDialogOptions options;
    options.label = ask.label;
    options.numeric = ask.numeric;
    return companionTextDialog(this, ask.title, options);
}

QCoro::Task<std::optional<Instant>> CompanionBookingActions::pickTime()
{
    return companionPickTime(this, Clock::system());
}

QCoro::Task<std::optional<int>> CompanionBookingActions::chooseRating()
{
    QList<NuvoChoice<int>> options;
    // Lists the best rating first; the value returned is the number of stars itself.
    for (int stars = 5; stars >= 1; --stars)
        options.append({ stars, QString::number(stars) + QStringLiteral(" 星") });
    return showNuvoChoiceSheet<int>(this, options, QStringLiteral("评价服务"));
}

// Asks a yes or no question and gives true only for the confirming button. A dialog closed without
// a choice yields an empty optional, which is not equal to kConfirmed and so counts as no.
QCoro::Task<bool> CompanionBookingActions::confirm(CompanionActionConfirmation which)
{
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("companion-action-confirm"));
    if (which == CompanionActionConfirmation::WithdrawClaim) {
        dialog->setTitle(QStringLiteral("放弃本次抢占？"));
        dialog->setMessage(QStringLiteral("确认后释放本次保留时段，不能再次抢占此预约。"));
        dialog->addAction(QStringLiteral("继续等待"), NuvoAlertDialog::kCancelled);
        dialog->addAction(QStringLiteral("确认放弃"), NuvoAlertDialog::kConfirmed);
    } else {
        dialog->setTitle(QStringLiteral("确认服务已完成？"));
        // Each kind other than WithdrawClaim shares the completion title and buttons; only a
        // direct demand gets the message without the mention of after-sales service.
        dialog->setMessage(which == CompanionActionConfirmation::CompleteDirectDemand
                ? QStringLiteral("请核对实际服务后确认完成。")
                : QStringLiteral("请核对实际服务后确认，存在争议可先申请售后。"));
        dialog->addAction(QStringLiteral("返回"), NuvoAlertDialog::kCancelled);
        dialog->addAction(QStringLiteral("确认完成"), NuvoAlertDialog::kConfirmed);
    }
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    co_return choice == NuvoAlertDialog::kConfirmed;
}

// Asks for the reason of a reschedule and gives the trimmed text, or nothing if the dialog ends in
// any way but the confirming one. The minutes are only shown, to tell the user that the duration
// stays as it is.
QCoro::Task<std::optional<QString>> CompanionBookingActions::rescheduleReason(qint64 minutes)
{
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("companion-reschedule-reason"));
    dialog->setTitle(QStringLiteral("申请改期"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const CompanionStyle &style = CompanionStyle::standard();
    column->addWidget(plainLine(QStringLiteral("服务时长保持 %1 分钟，暂不支持加时。").arg(minutes), style.actionLine));
    column->addWidget(plainLine(QStringLiteral("改期原因"), style.actionNote));
    auto *field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("companion-reschedule-reason-input"));
    field->setTabChangesFocus(true);
    // Three lines of text plus 16 px: with a line spacing of 20 the field is 76 high.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    connect(field, &QPlainTextEdit::textChanged, field, [field] {
        const QString text = field->toPlainText();
        if (text.size() > 1000) {
            // setPlainText() would emit textChanged and enter this handler again, so signals are
            // blocked for the replacement. It also puts the cursor at the start, which the next
            // step corrects. Text beyond 1000 is cut from the end, even if the typing was in the
            // middle.
            const QSignalBlocker blocker(field);
            field->setPlainText(text.left(1000));
            field->moveCursor(QTextCursor::End);
        }
    });
    column->addWidget(field);
    dialog->setContentWidget(content);
    dialog->addAction(QStringLiteral("返回"), NuvoAlertDialog::kCancelled);
    auto *submit = new QPushButton(QStringLiteral("确认改期申请"));
    submit->setObjectName(QStringLiteral("companion-reschedule-reason-confirm"));
    // Shared by the click handler, which writes it, and the coroutine, which reads it after the
    // dialog has finished; neither then depends on the text field still being there.
    auto entered = std::make_shared<std::optional<QString>>();
    const QPointer<QPlainTextEdit> guardedField(field);
    connect(submit, &QPushButton::clicked, dialog, [dialog, guardedField, entered] {
        // Once a reason is stored, further clicks do nothing.
        if (!dialog || !guardedField || entered->has_value())
            return;
        const QString trimmed = Text::trim(guardedField->toPlainText());
        // A blank reason keeps the dialog open. Otherwise the text is stored before finishWith(),
        // so it is there when the waiting coroutine resumes.
        if (trimmed.isEmpty())
            return;
        *entered = trimmed;
        dialog->finishWith(NuvoAlertDialog::kConfirmed);
    });
    dialog->addAction(submit);
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    if (choice != NuvoAlertDialog::kConfirmed)
        co_return std::nullopt;
    co_return *entered;
}

QCoro::Task<std::optional<FriendSummary>> CompanionBookingActions::selectDelegate(CompanionBooking booking)
{
    // Without a selector the caller still gets a task to await, one that ends at once with no
    // choice. The lambda captures nothing, so the coroutine does not rely on the temporary lambda
    // object.
    if (!m_selectDelegate)
        return []() -> QCoro::Task<std::optional<FriendSummary>> { co_return std::nullopt; }();
    return m_selectDelegate(this, std::move(booking));
}

void CompanionBookingActions::showCode(QString which, CompanionCode code)
{
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("companion-action-code"));
    // Any value other than "start" gets the title of the end code.
    dialog->setTitle(which == u"start" ? QStringLiteral("开始确认码") : QStringLiteral("结束确认码"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const CompanionStyle &style = CompanionStyle::standard();
    NuvoLabel *digits = plainLine(code.code, style.actionCode);
    digits->setObjectName(QStringLiteral("companion-action-code-text"));
    // Lets the user select and copy the code by mouse or keyboard.
    digits->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(digits);
    column->addWidget(plainLine(QStringLiteral("有效至 ") + companionTime(code.expiresAt), style.actionNote));
    column->addWidget(plainLine(QStringLiteral("现场确认服务时间后再向当前服务人员出示。"), style.actionNote));
    dialog->setContentWidget(content);
    dialog->addAction(QStringLiteral("关闭"), NuvoAlertDialog::kConfirmed);
    // showCode() returns without waiting for the dialog to close. The dialog is passed as a
    // parameter, not captured, because parameters are copied into the coroutine's frame while the
    // temporary lambda is gone after this statement.
    fireAndForget([](QPointer<NuvoAlertDialog> dialog) -> QCoro::Task<void> {
        if (!dialog)
            co_return;
        auto choosing = dialog->choose();
        (void)co_await std::move(choosing);
    }(dialog));
}

void CompanionBookingActions::notice(QString text)
{
    using namespace std::chrono_literals;
    NuvoToast::show(this, text, std::nullopt, 4000ms);
}

void CompanionBookingActions::pay()
{
    payCompanionBooking(this);
}

void CompanionBookingActions::push(QString path)
{
    // An empty callback means the host offers no navigation, and calling it would throw, so the
    // path is dropped.
    if (m_navigate)
        m_navigate(std::move(path));
}
