/*
 * Shows the custom groups as cards and turns moves, renames, deletes and saves into calls on the
 * view model. A move goes to the model, whose changed signal schedules a rebuild, and build() then
 * draws a new content widget from view(). build() and eventFilter() share m_cards, whose positions
 * must agree with the index stored on the drag handles. Work that waits for a dialog or a save
 * runs in coroutines holding a QPointer, as the page can go away meanwhile. There beginBusy()
 * pairs with finishBusy(), and beginLeave() with finishLeave().
 */
#include "pages/bookmark/bookmark_group_management_page.h"

#include "api/bookmark/bookmark_groups_snapshot.h"
#include "async/fire_and_forget.h"
#include "components/bookmark/bookmark_dialogs.h"
#include "components/bookmark/bookmark_group_card.h"
#include "components/bookmark/bookmark_name_editor.h"
#include "components/bookmark/bookmark_operation_feedback.h"
#include "components/bookmark/bookmark_sheet_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/bookmark/bookmark_group_management_view_model.h"
#include "viewmodels/bookmark/bookmark_name_editor_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *bookmarkOrderArrow(NuvoIconShape shape, const QString &tooltip, bool enabled)
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    auto *button = new QToolButton;
    button->setToolTip(nuvoPlainToolTip(tooltip));
    button->setAccessibleName(tooltip);
    button->setIcon(NuvoIcons::icon(shape, enabled ? style.handleActive : style.disabled, style.rowIconSize));
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    return button;
}

} // namespace

BookmarkGroupManagementPage::BookmarkGroupManagementPage(ProviderContainer &container,
    std::unique_ptr<BookmarkGroupManagementViewModel> model, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("bookmark-group-management-page"));
    const QPointer<BookmarkGroupManagementPage> self(this);
    m_frame = new BookmarkPageScaffold(
        QStringLiteral("管理分组"), [this] { return build(); },
        [self] {
            if (self)
                self->leave();
        },
        [self] {
            if (self)
                self->m_model->reload();
        },
        this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    connect(m_model.get(), &BookmarkGroupManagementViewModel::changed, m_frame, &BookmarkPageScaffold::scheduleRebuild);
    // The first content is built here, since the changed signal only brings later ones. build()
    // needs m_model and m_frame set up by now.
    m_frame->scrollArea()->rebuild();
}

BookmarkGroupManagementPage::~BookmarkGroupManagementPage() = default;

// Builds the card of one group. index is the card's place in the view's list and is what a drag
// reports to the model, whereas the buttons name their group by id. The note on restricted editing
// appears for restricted groups only.
QWidget *BookmarkGroupManagementPage::card(const BookmarkOrderCard &card, int index)
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.tinyGap);
    layout->addWidget(BookmarkPageScaffold::label(card.name, style.smallTitle));
    if (card.restricted)
        layout->addWidget(BookmarkPageScaffold::label(QStringLiteral("限制编辑 · 可查看与清理"), style.note));
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    QPushButton *renameButton = BookmarkPageScaffold::button(QStringLiteral("改名"), int(NuvoButtonKind::Text));
    renameButton->setObjectName(QStringLiteral("bookmark-order-rename-") + card.id);
    renameButton->setEnabled(card.renameEnabled);
    // The id is copied into the handler: card refers to an entry of the view that build() holds
    // locally, which is gone by the time of a click.
    connect(renameButton, &QPushButton::clicked, this, [this, id = card.id] { fireAndForget(rename(id)); });
    rowLayout->addWidget(renameButton);
    QPushButton *deleteButton = BookmarkPageScaffold::button(QStringLiteral("删除"), int(NuvoButtonKind::Text));
    deleteButton->setObjectName(QStringLiteral("bookmark-order-delete-") + card.id);
    deleteButton->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.danger)));
    deleteButton->setEnabled(card.deleteEnabled);
    connect(deleteButton, &QPushButton::clicked, this, [this, id = card.id] { fireAndForget(remove(id)); });
    rowLayout->addWidget(deleteButton);
    rowLayout->addStretch(1);
    QToolButton *up = bookmarkOrderArrow(NuvoIconShape::ArrowUp, QStringLiteral("上移") + card.name, card.upEnabled);
    up->setObjectName(QStringLiteral("bookmark-order-up-") + card.id);
    connect(up, &QToolButton::clicked, this, [this, id = card.id] { m_model->moveBy(id, -1); });
    rowLayout->addWidget(up);
    QToolButton *down = bookmarkOrderArrow(NuvoIconShape::ArrowDown, QStringLiteral("下移") + card.name, card.downEnabled);
    down->setObjectName(QStringLiteral("bookmark-order-down-") + card.id);
    connect(down, &QToolButton::clicked, this, [this, id = card.id] { m_model->moveBy(id, +1); });
    rowLayout->addWidget(down);
    auto *handle = new NuvoLabel;
    handle->setObjectName(QStringLiteral("bookmark-order-handle-") + card.id);
    handle->setAccessibleName(QStringLiteral("拖动") + card.name + QStringLiteral("排序"));
    handle->setPixmap(NuvoIcons::icon(NuvoIconShape::DragHandle,
        card.dragEnabled ? style.handleActive : style.handleIdle, style.rowIconSize)
                          .pixmap(style.rowIconSize, style.rowIconSize));
    handle->setContentsMargins(style.dragHandlePadding, style.dragHandlePadding, style.dragHandlePadding,
        style.dragHandlePadding);
    // eventFilter() knows a handle and its place by these two properties. The enabled flag is
    // stored even when false, because the filter first asks whether the property exists at all.
    handle->setProperty("bookmarkDragIndex", index);
    handle->setProperty("bookmarkDragEnabled", card.dragEnabled);
    handle->setCursor(card.dragEnabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
    handle->installEventFilter(this);
    rowLayout->addWidget(handle);
    layout->addWidget(row);
    auto *box = new BookmarkGroupCard(content);
    box->setObjectName(QStringLiteral("bookmark-order-card-") + card.id);
    return box;
}

// Carries out a drag in two steps: the press remembers the card's index, and the release finds the
// card at the pointer's height. Qt sends the release to the handle that took the press, wherever
// the pointer is by then, so the target has to be found from global coordinates.
bool BookmarkGroupManagementPage::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QWidget *>(watched);
    if (handle && handle->property("bookmarkDragEnabled").isValid()) {
        if (event->type() == QEvent::MouseButtonPress && handle->property("bookmarkDragEnabled").toBool()) {
            m_dragFrom = handle->property("bookmarkDragIndex").toInt();
            handle->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_dragFrom >= 0) {
            // The drop lands on the card under the pointer: the group ends at that card's index.
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            // Starting from the dragged card's own index turns a release that matches no card into
            // a drop in place.
            int target = m_dragFrom;
            // The horizontal position does not count. QRect::bottom() is top plus height minus 1,
            // so both ends are inclusive: a card at 100 with height 80 covers 100 to 179. With
            // such cards at 100, 180 and 260, a release at 300 gives target 2, one at 50 gives 0,
            // and one at 400 gives 2, the last card.
            for (int i = 0; i < m_cards.size(); ++i) {
                QWidget *cardWidget = m_cards.at(i);
                if (!cardWidget)
                    continue;
                const QRect box(cardWidget->mapToGlobal(QPoint(0, 0)), cardWidget->size());
                if (global.y() >= box.top() && global.y() <= box.bottom())
                    target = i;
                else if (i == 0 && global.y() < box.top())
                    target = 0;
                else if (i + 1 == m_cards.size() && global.y() > box.bottom())
                    target = i;
            }
            // The drag is ended before the model is told, so m_dragFrom is already -1 during
            // whatever drop() sets off.
            const int from = m_dragFrom;
            m_dragFrom = -1;
            if (target != from)
                m_model->drop(from, target);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *BookmarkGroupManagementPage::build()
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    const BookmarkGroupManagementView v = m_model->view();
    QVBoxLayout *column = nullptr;
    QWidget *content = BookmarkPageScaffold::column(&column);
    column->addWidget(BookmarkPageScaffold::label(QStringLiteral("按常用顺序摆放"), style.largeTitle));
    column->addSpacing(style.tinyGap);
    QLabel *hint = BookmarkPageScaffold::label(v.hint, style.body);
    hint->setObjectName(QStringLiteral("bookmark-order-hint"));
    column->addWidget(hint);
    column->addSpacing(style.listEndGap);
    if (v.loading)
        column->addWidget(BookmarkPageScaffold::progress());
    if (v.loadError)
        column->addWidget(BookmarkPageScaffold::messageCard({ *v.loadError }, QStringLiteral("重试"), true, [this] { m_model->reload(); }));
    // The old pointers belong to the content being replaced. The list is refilled in the order of
    // v.cards, so entry i is the card whose handle carries index i, which eventFilter() depends
    // on.
    m_cards.clear();
    for (int i = 0; i < v.cards.size(); ++i) {
        QWidget *box = card(v.cards.at(i), i);
        m_cards.append(box);
        column->addWidget(box);
    }
    if (v.editableNoteShown) {
        column->addWidget(BookmarkPageScaffold::label(QStringLiteral("到期且总数超过 3 时，暂不支持排序；仍可更换可编辑组。"), style.note));
        QPushButton *editable = BookmarkPageScaffold::button(QStringLiteral("更换可编辑组"), int(NuvoButtonKind::Text));
        editable->setObjectName(QStringLiteral("bookmark-order-editable"));
        editable->setEnabled(v.editableEntryEnabled);
        connect(editable, &QPushButton::clicked, this, [this] { leave(QStringLiteral("/mine/bookmark-groups/editable")); });
        column->addWidget(editable, 0, Qt::AlignLeft);
    }
    const QPointer<BookmarkGroupManagementPage> self(this);
    // The feedback gets a way to leave the page while a command of this page is pending; otherwise
    // the function passed is empty.
    column->addWidget(new BookmarkOperationFeedback(m_model->controller(),
        v.ownCommandPending ? std::function<void()>([self] {
            if (self)
                self->finishLeaving();
        })
                            : std::function<void()>()));
    column->addSpacing(style.listEndGap);
    QPushButton *saveButton = BookmarkPageScaffold::button(QStringLiteral("保存顺序"), int(NuvoButtonKind::Filled));
    saveButton->setObjectName(QStringLiteral("bookmark-order-save"));
    saveButton->setEnabled(v.saveEnabled);
    connect(saveButton, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    column->addWidget(saveButton);
    return content;
}

// Leaves after a successful save or when the operation feedback calls for it. allowLeave() has to
// come before the navigation, because the router may call mayLeave() on the way and that consults
// the model.
void BookmarkGroupManagementPage::finishLeaving()
{
    m_model->allowLeave();
    if (m_navigation)
        m_navigation->leaveOr(this, QStringLiteral("/mine/bookmark-groups"));
}

// Without a destination nothing is asked here: the navigation drops the page, and the question
// comes from the router's call to mayLeave(). That case does nothing when there is no navigation
// object. With a destination, openInstead() does the asking.
void BookmarkGroupManagementPage::leave(const QString &destination)
{
    if (!destination.isEmpty()) {
        fireAndForget(openInstead(destination));
        return;
    }
    if (m_navigation)
        m_navigation->leaveOr(this, QStringLiteral("/mine/bookmark-groups"));
}

QCoro::Task<bool> BookmarkGroupManagementPage::mayLeave()
{
    if (m_model->canClose())
        co_return true;
    auto asking = askToLeave();
    co_return co_await std::move(asking);
}

// If beginLeave() refuses, the answer is false and finishLeave() is not called. If no confirmation
// is needed, confirmed keeps its initial true and no dialog opens. Otherwise finishLeave() runs
// whichever way the user answered.
QCoro::Task<bool> BookmarkGroupManagementPage::askToLeave()
{
    if (!m_model->beginLeave())
        co_return false;
    QPointer<BookmarkGroupManagementPage> self(this);
    bool confirmed = true;
    if (m_model->needsLeaveConfirmation()) {
        auto asking = confirmDiscardBookmarkDraft(
            this, m_model->controller()->state().pendingCommand.has_value(), QStringLiteral("排序"));
        confirmed = co_await std::move(asking);
    }
    // The page went away during the dialog, and m_model with it. No member may be touched, and
    // with nothing left to keep the answer is true.
    if (!self)
        co_return true;
    m_model->finishLeave();
    co_return confirmed;
}

// destination is taken by value because the string given to leave() can be gone once this
// coroutine waits for the answer.
QCoro::Task<void> BookmarkGroupManagementPage::openInstead(QString destination)
{
    // A push only covers the page, so the router asks nothing: the page asks itself, as the draft goes.
    QPointer<BookmarkGroupManagementPage> self(this);
    auto asking = askToLeave();
    const bool confirmed = co_await std::move(asking);
    // self must be checked as well, since askToLeave() also returns true for a page that is gone.
    if (!self || !confirmed)
        co_return;
    m_model->dropDraft();
    fireAndForget(GuardedNavigation::pushGuarded(m_navigation ? m_navigation->navigatorOf(this) : nullptr, destination));
}

// Looks the group up in the current snapshot and keeps the model busy while the name editor is
// open. finishBusy() follows however the editor was closed, as its result is not looked at.
QCoro::Task<void> BookmarkGroupManagementPage::rename(QString groupId)
{
    const BookmarkGroupControllerState &s = m_model->controller()->state();
    const BookmarkGroup *group = s.snapshot ? s.snapshot->group(groupId) : nullptr;
    // The order matters: beginBusy() is reached only for a group that was found, so returning for
    // a missing one leaves no busy state behind.
    if (!group || !m_model->beginBusy())
        co_return;
    QPointer<BookmarkGroupManagementPage> self(this);
    auto editing = showBookmarkNameEditor(this,
        std::make_shared<BookmarkNameEditorViewModel>(m_container, BookmarkNameTarget { group->id, group->name }));
    co_await std::move(editing);
    if (self)
        m_model->finishBusy();
}

// Follows the same steps as rename(). The function handed to deleteBookmarkGroup() lets it find
// out, during its own waits, whether the page still exists.
QCoro::Task<void> BookmarkGroupManagementPage::remove(QString groupId)
{
    const BookmarkGroupControllerState &s = m_model->controller()->state();
    const BookmarkGroup *group = s.snapshot ? s.snapshot->group(groupId) : nullptr;
    if (!group || !m_model->beginBusy())
        co_return;
    QPointer<BookmarkGroupManagementPage> self(this);
    BookmarkGroupManagementViewModel *model = m_model.get();
    // The controller belongs to this account: after an account change it is disposed and refuses the delete.
    auto deleting = deleteBookmarkGroup(this, m_model->controller(), *group, [self] { return !self.isNull(); });
    co_await std::move(deleting);
    if (self)
        model->finishBusy();
}

// Leaves the page only when the save succeeded; after a failure the page stays open.
QCoro::Task<void> BookmarkGroupManagementPage::save()
{
    QPointer<BookmarkGroupManagementPage> self(this);
    auto saving = m_model->save();
    const bool saved = co_await std::move(saving);
    if (self && saved)
        finishLeaving();
}
