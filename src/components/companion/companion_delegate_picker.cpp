/*
 * Lets the user pick one friend from a searchable list in a bottom sheet and confirm the choice in
 * a dialog. Input goes to the picker state (query, selection, retry, confirm), and the state's
 * notifications lead back to render, which redraws from the view. The next button starts a
 * coroutine in which the state calls back for the dialog; a friend that comes out of it is stored
 * before the sheet finishes. The static select awaits that finish and returns the stored friend.
 */
#include "components/companion/companion_delegate_picker.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_friend_row.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

NuvoLabel *pickerText(const QString &text, const NuvoTextStyle &style)
{
    auto *label = new NuvoLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(style.styleSheet());
    return label;
}

} // namespace

CompanionDelegatePicker::CompanionDelegatePicker(QWidget *anchor, CompanionDelegatePickerState *state)
    : NuvoBottomSheet(anchor, NuvoMenuStyle::standard().surface, NuvoMenuStyle::standard().sheetBarrier, 16, 0.85)
    , m_state(state)
{
    setObjectName(QStringLiteral("companion-delegate-picker"));
    // The sheet becomes the state's parent and destroys it along with itself, so a caller must
    // neither delete the state nor use it once the sheet is gone.
    m_state->setParent(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    const CompanionStyle &style = CompanionStyle::standard();
    header->addWidget(pickerText(QStringLiteral("选择现场联系人"), style.pickerTitle), 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("companion-delegate-close"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("关闭联系人选择"));
    close->setAccessibleName(QStringLiteral("关闭联系人选择"));
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(
        pickerText(QStringLiteral("从已有好友中选择。对方须成年并完成平台要求，接受邀请后授权才生效。"), style.pickerNote));

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("companion-delegate-search"));
    nuvoInputDecoration(QStringLiteral("搜索好友昵称或 CoBo 号"), {}, true).applyTo(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_state->setQuery(text); });
    column->addWidget(m_search);

    m_async = new CompanionAsyncView;
    connect(m_async, &CompanionAsyncView::retryRequested, this, [this] { m_state->retry(); });
    column->addWidget(m_async, 1);

    m_error = pickerText({}, style.pickerError);
    m_error->setObjectName(QStringLiteral("companion-delegate-error"));
    column->addWidget(m_error);

    m_next = new QPushButton(QStringLiteral("下一步"));
    m_next->setObjectName(QStringLiteral("companion-delegate-next"));
    NuvoTheme::setButtonKind(m_next, NuvoButtonKind::Filled);
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    column->addWidget(m_next);
    content->setMinimumHeight(420);
    setContent(content);

    // Called when pictures should be repainted. It looks m_rows up at that moment, because render
    // replaces the list and rows captured here would go stale.
    m_pictureAt = companionCardPictures(this, [this] {
        if (m_rows) {
            for (CompanionFriendRow *row : m_rows->findChildren<CompanionFriendRow *>())
                row->update();
        }
    });
    m_state->subscribe(this, [this](const CompanionDelegatePickerView &) { render(); });
    render();
}

QCoro::Task<std::optional<FriendSummary>> CompanionDelegatePicker::select(QWidget *anchor, CompanionDelegatePickerState *state)
{
    // The sheet may be destroyed during the wait. The guarded pointer is then null, and the answer
    // is none instead of a read from a dead object.
    QPointer<CompanionDelegatePicker> sheet = new CompanionDelegatePicker(anchor, state);
    auto showing = sheet->result();
    const std::optional<int> result = co_await std::move(showing);
    if (!sheet || !result)
        co_return std::nullopt;
    co_return sheet->chosen();
}

// Redraws the whole sheet from the current view. Search field and rows are locked while verifying,
// so neither query nor selection can be changed through them until the check ends.
void CompanionDelegatePicker::render()
{
    const CompanionDelegatePickerView &view = m_state->state();
    m_search->setEnabled(!view.verifying);
    m_error->setText(view.error.value_or(QString()));
    m_error->setVisible(view.error.has_value());
    m_next->setText(view.verifying ? QStringLiteral("正在核验好友关系…") : QStringLiteral("下一步"));
    m_next->setEnabled(view.nextEnabled);
    // The list further down is built only from a page that has arrived and is not being reloaded;
    // the async view handles the other states.
    if (view.friends.isLoading() || view.friends.hasError() || !view.friends.hasValue()) {
        m_async->show(view.friends, [](const CursorPage<FriendSummary> &) -> QWidget * { return nullptr; });
        return;
    }
    // A new list is made on each render, so check marks and enabled states come straight from the
    // view and need no separate update.
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    if (view.shown.isEmpty())
        rows->addWidget(pickerText(view.emptyText(), CompanionStyle::standard().pickerEmpty));
    for (const FriendSummary &friendSummary : view.shown) {
        auto *row = new CompanionFriendRow(
            { m_state->nameOf(friendSummary), friendSummary.platformId(), friendSummary.avatarUrl }, m_pictureAt);
        row->setObjectName(QStringLiteral("delegate-friend-") + QString::number(friendSummary.userId));
        row->setChecked(view.selected == friendSummary.userId);
        row->setEnabled(!view.verifying);
        // The click handler outlives this loop and the view it reads, so it captures the id by
        // value and not the friend by reference.
        const qint64 id = friendSummary.userId;
        connect(row, &QPushButton::clicked, this, [this, id] { m_state->select(id); });
        rows->addWidget(row);
    }
    // Takes up the spare height, which keeps a short list at the top.
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // Remembered for the picture callback set up in the constructor.
    m_rows = list;
    m_async->showContent(scroll);
}

void CompanionDelegatePicker::next()
{
    QPointer<CompanionDelegatePicker> self(this);
    // The pointer is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while captures live in the temporary lambda, which is gone once the first
    // suspension returns control.
    fireAndForget([](QPointer<CompanionDelegatePicker> self) -> QCoro::Task<void> {
        auto confirming = self->m_state->confirm(
            [self](FriendSummary friendSummary) -> QCoro::Task<bool> {
                // The sheet may have closed before the state asks for confirmation; that counts as
                // a refusal.
                if (!self)
                    co_return false;
                auto asking = self->askConfirmation(std::move(friendSummary));
                co_return co_await std::move(asking);
            });
        const std::optional<FriendSummary> chosen = co_await std::move(confirming);
        // Checked again after the wait, as the sheet may have closed meanwhile. Without a chosen
        // friend the sheet stays open for another try.
        if (!self || !chosen)
            co_return;
        // Stored before finish, because select reads it once the result arrives.
        self->m_chosen = chosen;
        self->finish(1);
    }(self));
}

// Shows the friend's name and number once more and waits for the answer. Parameters and locals
// stay in the coroutine's frame during the wait, and no member is used after it.
QCoro::Task<bool> CompanionDelegatePicker::askConfirmation(FriendSummary friendSummary)
{
    m_search->clearFocus();
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("companion-delegate-confirm"));
    dialog->setTitle(QStringLiteral("确认指定现场联系人？"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const CompanionStyle &style = CompanionStyle::standard();
    column->addWidget(pickerText(m_state->nameOf(friendSummary), style.pickerName));
    column->addWidget(pickerText(QStringLiteral("CoBo号 ") + friendSummary.platformId(), style.pickerDetail));
    column->addSpacing(12);
    column->addWidget(pickerText(QStringLiteral("对方接受后可按授权确认到场与服务开始、结束；不能替你付款或取消整单。请确认对方已满18周岁并愿意担任现场联系人。"), style.pickerDetail));
    dialog->setContentWidget(content);
    dialog->addAction(QStringLiteral("返回选择"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("确认邀请"), NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    // A dialog closed without a choice gives an empty optional, which compares unequal and counts
    // as a refusal, the same as going back.
    co_return choice == NuvoAlertDialog::kConfirmed;
}
