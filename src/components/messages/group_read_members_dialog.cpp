/*
 * Shows who has and has not read a group message, one list at a time. The controller owns the
 * data: clicks and scrolling call it, and it answers with a view state that render() applies to
 * the widgets. Members travel from the state's paged store through a PagedListModel and a filter
 * to the list view, whose delegate paints them. Avatars load separately into a map shared with the
 * delegate, and their arrival repaints the list. The widgets must exist before the controller is
 * subscribed to, and the controller is disposed of before the dialog's members go.
 */
#include "components/messages/group_read_members_dialog.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_dialog_style.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/messages/group_read_receipt_style.h"
#include "platform/images/image_loader.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace {

// The delegate reads the avatar's URL from this role, and followStore() supplies it.
constexpr int kReadMemberUrlRole = PagedListModel::FirstItemRole;

// Keeps the item rows of a paged list model (the dialog shows its loading, failure and end as lines of its own).
class GroupReadMemberRows final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Rows of other kinds are dropped, so rowCount() in render() counts members only.
    [[nodiscard]] bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        return index.data(PagedListModel::KindRole).value<PagedListModel::RowKind>() == PagedListModel::RowKind::Item;
    }
};

// One row: the round avatar (a pale circle until it has loaded) and the name in at most two lines.
class GroupReadMemberRowDelegate final : public QStyledItemDelegate {
public:
    // The map is the dialog's and is read at each paint, so an avatar that arrives later needs no
    // change to the model, just a repaint.
    GroupReadMemberRowDelegate(const QHash<QString, QImage> *avatars, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_avatars(avatars)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GroupReadReceiptStyle &style = GroupReadReceiptStyle::standard();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect.adjusted(0, style.rowPadding, 0, -style.rowPadding);
        const QRectF avatar(row.left(), row.center().y() - style.avatarSize / 2.0, style.avatarSize, style.avatarSize);
        QPainterPath circle;
        circle.addEllipse(avatar);
        // A URL not in the map and one stored with a null image both yield a null image here, so a
        // missing, pending or failed picture gets the same pale circle.
        const QImage image = m_avatars->value(index.data(kReadMemberUrlRole).toString());
        if (image.isNull()) {
            painter->fillPath(circle, style.avatarPlaceholder);
        } else {
            // Clips the square picture to the circle; the clip is lifted again before the text,
            // which lies outside it.
            painter->setClipPath(circle);
            painter->drawImage(avatar, image);
            painter->setClipping(false);
        }
        const int textLeft = int(avatar.right()) + style.rowGap;
        const QRect textBox(textLeft, row.top(), row.right() - textLeft, row.height());
        painter->setFont(style.body.font);
        painter->setPen(style.body.color);
        painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
            elidedTwoLines(index.data(Qt::DisplayRole).toString(), style.body.font, textBox.width()));
        painter->restore();
    }

    // Does not look at the index: each row has room for two lines or the avatar, whichever is
    // taller. The view's uniform item sizes and the height worked out in render() both rely on
    // this.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const GroupReadReceiptStyle &style = GroupReadReceiptStyle::standard();
        const int twoLines = QFontMetrics(style.body.font).lineSpacing() * 2;
        return { style.avatarSize, qMax(style.avatarSize, twoLines) + 2 * style.rowPadding };
    }

private:
    // Returns the text unchanged if it fits on one line. Otherwise the layout finds where the
    // first line breaks, and all that remains goes after a newline, elided to the same width.
    // paint() draws with word wrap, which honours that newline.
    static QString elidedTwoLines(const QString &text, const QFont &font, int width)
    {
        const QFontMetrics metrics(font);
        if (width <= 0 || metrics.horizontalAdvance(text) <= width)
            return text;
        QTextLayout layout(text, font);
        layout.setTextOption(NuvoWrappedText::option());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        // The line has no usable length until its width is set, so this comes before textLength().
        first.setLineWidth(width);
        layout.endLayout();
        const QString head = text.left(first.textLength());
        return head + QLatin1Char('\n') + metrics.elidedText(text.mid(first.textLength()), Qt::ElideRight, width);
    }

    const QHash<QString, QImage> *m_avatars;
};

// The label has no parent yet; it gets one when its layout is installed on a widget or added to
// one.
QLabel *groupReadText(const QString &text, const NuvoTextStyle &look, const QString &name)
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(look.font);
    label->setStyleSheet(look.styleSheet());
    return label;
}

QPushButton *groupReadButton(const QString &text, const QString &name, bool primary)
{
    const NuvoDialogStyle &dialog = NuvoDialogStyle::standard();
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(primary ? dialog.primaryActionStyleSheet(dialog.accent) : dialog.secondaryActionStyleSheet());
    return button;
}

// A dash stands for counts that are not known, so they are not mistaken for a count of zero.
QString groupReadCount(const std::optional<ImGroupReadReceipt> &receipt, bool read)
{
    if (!receipt)
        return QStringLiteral("—");
    return QString::number(read ? receipt->readCount : receipt->unreadCount);
}

} // namespace

// Uses the system clock; the other constructor takes the clock from its caller.
GroupReadMembersDialog::GroupReadMembersDialog(QWidget *anchor, QString messageId, GroupReadState *readState,
    GroupReadMembersController::Sources sources, RemarkResolver resolveRemark)
    : GroupReadMembersDialog(
        anchor, std::move(messageId), readState, std::move(sources), std::move(resolveRemark), Clock::system())
{
}

GroupReadMembersDialog::GroupReadMembersDialog(QWidget *anchor, QString messageId, GroupReadState *readState,
    GroupReadMembersController::Sources sources, RemarkResolver resolveRemark, Clock &clock)
    : NuvoDialog(anchor)
    , m_controller(new GroupReadMembersController(std::move(messageId), readState, std::move(sources), clock))
    , m_resolveRemark(std::move(resolveRemark))
{
    // Gives the controller to the dialog as a child, so Qt deletes it with the dialog.
    m_controller->setParent(this);
    // The order matters: render() writes to the widgets made by build(), and subscribing before
    // start() means that no state from the start is missed.
    build();
    m_controller->subscribe(this, [this](const GroupReadMembersViewState &state) { render(state); });
    m_controller->start();
}

GroupReadMembersDialog::~GroupReadMembersDialog()
{
    // Child objects are deleted only after the dialog's own members are gone, so the controller is
    // disposed of here, while the widgets, map and model that render() uses still exist.
    m_controller->dispose();
}

// The remark wins over the display name, both trimmed. A display name that merely repeats the user
// id counts as none: for user id "u42", " u42 " becomes "群成员", so the raw id is not shown as a
// name.
QString GroupReadMembersDialog::memberName(const ImGroupReadMember &member, const QString &remark)
{
    const QString trimmedRemark = Text::trim(remark);
    if (!trimmedRemark.isEmpty())
        return trimmedRemark;
    const QString name = Text::trim(member.displayName);
    if (name.isEmpty() || name == member.userId)
        return QStringLiteral("群成员");
    return name;
}

void GroupReadMembersDialog::build()
{
    const GroupReadReceiptStyle &style = GroupReadReceiptStyle::standard();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.sectionGap);

    QLabel *title = groupReadText(QStringLiteral("消息已读详情"), style.title, QStringLiteral("group-read-title"));
    column->addWidget(title);
    // The layout already puts sectionGap between its widgets, so only the difference is added and
    // the total below the title is titleGap.
    column->addSpacing(style.titleGap - style.sectionGap);

    m_closedText = groupReadText(
        QStringLiteral("聊天状态已变化，请关闭后重新进入"), style.body, QStringLiteral("group-read-closed"));
    column->addWidget(m_closedText);

    // Everything that makes sense only while the chat is active goes in this section, so render()
    // can hide it as a whole.
    m_listSection = new QWidget;
    auto *section = new QVBoxLayout(m_listSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(style.sectionGap);
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(style.sectionGap);
    m_readTab = new QPushButton;
    m_readTab->setObjectName(QStringLiteral("group-read-tab-read"));
    m_unreadTab = new QPushButton;
    m_unreadTab->setObjectName(QStringLiteral("group-read-tab-unread"));
    for (QPushButton *tab : { m_readTab, m_unreadTab }) {
        tab->setMinimumHeight(style.tabHeight);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFont(style.body.font);
        tabs->addWidget(tab, 1);
    }
    connect(m_readTab, &QPushButton::clicked, this, [this] {
        // Scrolls up only when the click changes the list; a click on the tab already shown keeps
        // the reader's place. m_showingRead still holds the old tab here, as render() updates it
        // later.
        if (!m_showingRead)
            m_list->scrollToTop();
        m_controller->showList(true);
    });
    connect(m_unreadTab, &QPushButton::clicked, this, [this] {
        if (m_showingRead)
            m_list->scrollToTop();
        m_controller->showList(false);
    });
    section->addLayout(tabs);

    // One filter serves the view for the dialog's whole life; followStore() swaps the model behind
    // it, so the view never has to be given a new one.
    m_rows = new GroupReadMemberRows(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("group-read-list"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new GroupReadMemberRowDelegate(&m_avatars, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one row and reuse its size for the rest, which holds because the
    // delegate's size hint does not depend on the row.
    m_list->setUniformItemSizes(true);
    m_list->viewport()->setAutoFillBackground(false);
    const QWidget *host = hostFor(parentWidget());
    // Without a host the maximum itself stands in for the window's height.
    const int hostHeight = host ? host->height() : style.listMaxHeight;
    m_listMaxHeight = qMin(int(hostHeight * style.listHeightFraction), style.listMaxHeight);
    m_list->setMaximumHeight(m_listMaxHeight);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &GroupReadMembersDialog::onScrolled);
    // New rows or another height can bring the end near without the position changing, so a
    // changed range is checked as well.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &GroupReadMembersDialog::onScrolled);

    AsyncBody::Options bodyOptions;
    bodyOptions.keepsContent = true;
    m_body = new AsyncBody(bodyOptions);
    m_body->setObjectName(QStringLiteral("group-read-body"));
    m_body->showContent(m_list);
    connect(m_body, &AsyncBody::retryRequested, m_controller, &GroupReadMembersController::retry);
    section->addWidget(m_body);
    // The way to further members when the rows do not fill the list, because onScrolled() does
    // nothing without a scroll range.
    m_loadMore = groupReadButton(QStringLiteral("加载更多"), QStringLiteral("group-read-load-more"), false);
    connect(m_loadMore, &QPushButton::clicked, m_controller, &GroupReadMembersController::loadMore);
    section->addWidget(m_loadMore);
    section->addWidget(groupReadText(
        QStringLiteral("成员状态可能变化，以刷新结果为准"), style.note, QStringLiteral("group-read-note")));
    m_waitingText = groupReadText(QStringLiteral("请求已超时，仍在等待聊天服务响应，请稍后重试"), style.note,
        QStringLiteral("group-read-waiting"));
    section->addWidget(m_waitingText);
    m_outdatedText = groupReadText(
        QStringLiteral("名单有更新，点击刷新"), style.note, QStringLiteral("group-read-outdated"));
    section->addWidget(m_outdatedText);
    m_countsFailedText = groupReadText(
        QStringLiteral("人数更新失败，请刷新重试"), style.note, QStringLiteral("group-read-counts-failed"));
    section->addWidget(m_countsFailedText);
    column->addWidget(m_listSection);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_refresh = groupReadButton(QStringLiteral("刷新"), QStringLiteral("group-read-refresh"), false);
    connect(m_refresh, &QPushButton::clicked, m_controller, &GroupReadMembersController::refresh);
    QPushButton *close = groupReadButton(QStringLiteral("关闭"), QStringLiteral("group-read-close"), true);
    connect(close, &QPushButton::clicked, this, [this] { finishWith(0); });
    buttons->addWidget(m_refresh);
    buttons->addWidget(close);
    column->addLayout(buttons);
    setContent(content);
}

// Applies a complete state: visibility, texts and enabled flags are set each time, so nothing
// depends on which state came before. The exception is the paged model, which is kept while the
// store stays the same.
void GroupReadMembersDialog::render(const GroupReadMembersViewState &state)
{
    const GroupReadReceiptStyle &style = GroupReadReceiptStyle::standard();
    m_showingRead = state.showRead;
    m_closedText->setVisible(!state.active);
    m_listSection->setVisible(state.active);
    m_refresh->setVisible(state.active);

    // While a chat call is outstanding, the tabs, the message's action button and the refresh
    // button are disabled and the waiting line is shown.
    const bool waiting = state.pendingChatCalls > 0;
    m_readTab->setText(QStringLiteral("已读（") + groupReadCount(state.receipt, true) + QStringLiteral("）"));
    m_unreadTab->setText(QStringLiteral("未读（") + groupReadCount(state.receipt, false) + QStringLiteral("）"));
    // The selected colour is written with its alpha, which a plain name() would drop. The
    // two-argument arg() fills %1 and %2 in one pass and leaves %3 for the radius.
    const QString selected = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }")
                                 .arg(style.tabSelected.name(QColor::HexArgb), style.tabText.name())
                                 .arg(style.tabRadius);
    const QString plain = QStringLiteral("QPushButton { background: transparent; color: %1; border: none; }")
                              .arg(style.tabText.name());
    m_readTab->setStyleSheet(state.showRead ? selected : plain);
    m_unreadTab->setStyleSheet(state.showRead ? plain : selected);
    m_readTab->setEnabled(!waiting);
    m_unreadTab->setEnabled(!waiting);

    // Has to come before the rows are counted, otherwise the height would be worked out from the
    // previous list.
    followStore(m_controller->store());
    const int count = m_rows->rowCount();
    // As tall as its rows, up to the limit; the list scrolls beyond it.
    m_list->setVisible(count > 0);
    // Row 0 can stand for all because the rows are equally high. With rows of 48 px and a limit of
    // 300, four rows get 192 px, while eight would want 384 and get 300. An empty list has no row
    // to measure, so it is skipped.
    if (count > 0)
        m_list->setFixedHeight(qMin(count * m_list->sizeHintForRow(0) + 2 * m_list->frameWidth(), m_listMaxHeight));

    // The list counts as empty only once it is finished; with no members yet but more to fetch, no
    // empty notice appears and the button for more stays available.
    const bool empty = !state.loading && !state.failed && state.finished && state.members.isEmpty();
    // The first match wins: loading hides an earlier failure, and a failure hides the empty
    // notice.
    if (state.loading)
        m_body->showLoading();
    else if (state.failed)
        m_body->showError(QStringLiteral("名单加载失败"));
    else if (empty)
        m_body->showNotice(state.showRead ? QStringLiteral("暂无已读成员") : QStringLiteral("暂无未读成员"));
    else
        m_body->showContent(m_list);
    m_body->messageView()->actionButton()->setEnabled(!waiting);
    // Offered only when another page can be asked for: nothing loading, nothing failed and the end
    // not reached.
    m_loadMore->setVisible(!state.loading && !state.failed && !state.finished);
    m_waitingText->setVisible(waiting);
    m_outdatedText->setVisible(state.listOutdated);
    m_countsFailedText->setVisible(state.countsFailed);
    m_refresh->setEnabled(!state.loading && !waiting);
    // Comes last, since the visibility and height changes above alter how much room the content
    // needs.
    refitContent();
}

// Puts a new model behind the filter when the store changes. An unchanged store returns early, so
// ordinary state updates keep the model and the scroll position. A null store leaves the filter
// without a source and the list without rows.
void GroupReadMembersDialog::followStore(const std::shared_ptr<PagedStore> &store)
{
    if (store == m_store)
        return;
    m_store = store;
    PagedListModel *previous = m_paged;
    m_paged = store ? new PagedListModel(store, false, this) : nullptr;
    if (m_paged) {
        // Set before the filter sees the model, so the first reads of names and URLs already get
        // answers.
        m_paged->setItemData([this](const QVariant &value, int role) -> QVariant {
            const ImGroupReadMember *member = pagedValue<ImGroupReadMember>(value);
            if (!member)
                return {};
            if (role == Qt::DisplayRole)
                return memberName(*member, m_resolveRemark ? m_resolveRemark(member->userId) : QString());
            // This trimmed URL is also the key of the request set and the avatar map, so all three
            // have to use the same form.
            if (role == kReadMemberUrlRole)
                return Text::trim(member->faceUrl);
            return {};
        });
        // Pictures are asked for as rows arrive.
        connect(m_paged, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int row = first; row <= last; ++row)
                requestAvatar(m_paged->index(row, 0).data(kReadMemberUrlRole).toString());
        });
        // A reset replaces the rows without announcing insertions, so every row is gone through;
        // URLs already asked for are skipped in requestAvatar().
        connect(m_paged, &QAbstractItemModel::modelReset, this, [this] {
            for (int row = 0; row < m_paged->rowCount(); ++row)
                requestAvatar(m_paged->index(row, 0).data(kReadMemberUrlRole).toString());
        });
    }
    m_rows->setSourceModel(m_paged);
    // Deleted only after the filter has moved to the new model, so the view never stands on a
    // deleted one.
    delete previous;
}

// Asks for the next page when the bar is within nearEndDistance of its end. A maximum of 0 means
// that the rows fit and nothing can scroll; without that check a short list would count as being
// at its end.
void GroupReadMembersDialog::onScrolled()
{
    const QScrollBar *bar = m_list->verticalScrollBar();
    if (bar->maximum() <= 0 || bar->maximum() - bar->value() > GroupReadReceiptStyle::standard().nearEndDistance)
        return;
    m_controller->loadMore();
}

void GroupReadMembersDialog::requestAvatar(const QString &url)
{
    // A URL is asked for once in the dialog's life, even if several members share it or the list
    // is reloaded.
    if (url.isEmpty() || m_avatarRequests.contains(url))
        return;
    // Recorded before the loading starts, so a second row with the same URL does not begin another
    // one.
    m_avatarRequests.insert(url);
    // A failed picture is ignored on purpose: the pale circle simply stays.
    fireAndForget(fetchAvatar(url), [](std::exception_ptr) {});
}

// The URL is taken by value because the coroutine goes on after its caller's string is gone.
QCoro::Task<void> GroupReadMembersDialog::fetchAvatar(QString url)
{
    ImageLoader *loader = ImageLoaderScope::loaderFor(this);
    if (!loader)
        co_return;
    // The dialog can be closed while the picture loads. After the wait this pointer is checked
    // first, and no member is touched if it is null.
    const QPointer<GroupReadMembersDialog> self(this);
    const int side = GroupReadReceiptStyle::standard().avatarSize * 2; // sharp on high-density screens
    auto loading = loader->load(url, QSize(side, side));
    const QImage image = co_await std::move(loading);
    if (!self)
        co_return;
    m_avatars.insert(url, image);
    // The map is not part of the model, so the view does not notice the new picture by itself.
    m_list->viewport()->update();
}
