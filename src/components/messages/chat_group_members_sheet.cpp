/*
 * Shows a group's members in a bottom sheet with a paged list and lets one be picked. The store
 * feeds the list, the delegate paints each loaded member, and a click leads through the store's
 * item to choose, which records the id and finishes the sheet. The chosen id is read afterwards
 * through chosen(), which stays empty when the sheet closes in another way. The sheet shares
 * ownership of the store, so the store lives at least as long as the sheet does.
 */
#include "components/messages/chat_group_members_sheet.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/messages/group_settings_style.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ChatGroupMemberRowDelegate::ChatGroupMemberRowDelegate(NameOf nameOf, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_nameOf(std::move(nameOf))
{
}

void ChatGroupMemberRowDelegate::bind(ImageLoader *loader, QWidget *view)
{
    // With a null loader m_avatars stays unbound, and paint then asks hasLoader() before it
    // requests a picture.
    if (loader)
        m_avatars.bind(loader, view);
}

QString ChatGroupMemberRowDelegate::roleLabel(const QString &role)
{
    if (role == u"owner")
        return QStringLiteral("群主");
    if (role == u"admin")
        return QStringLiteral("群管理员");
    // Any other role, an empty or unknown one included, reads as an ordinary member. The
    // comparison is exact, so "Owner" would land here too.
    return QStringLiteral("群成员");
}

QSize ChatGroupMemberRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return { option.rect.width(), GroupSettingsStyle::standard().memberRowHeight };
}

void ChatGroupMemberRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ChatGroupMember *member = PagedListModel::itemOf<ChatGroupMember>(index);
    // An index without a member paints nothing. The return comes before save(), so the painter's
    // state stack stays balanced.
    if (!member)
        return;
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int diameter = s.memberRowAvatarRadius * 2;
    const QRect circle(row.left() + s.pageInset, row.top() + (row.height() - diameter) / 2, diameter, diameter);
    // The caller's naming function decides the name; without one the nickname is used. The same
    // name also gives the avatar's initial.
    const QString name = m_nameOf ? m_nameOf(*member) : member->nickname;
    // A blank url, such as one of spaces only, or a missing loader gives a null image, and the
    // initial is drawn in its place.
    const QImage picture = member->avatarUrl.trimmed().isEmpty() || !m_avatars.hasLoader()
        ? QImage()
        : m_avatars.picture(member->avatarUrl.trimmed(), circle.size());
    PaintedAvatars::paint(painter, circle, picture, PaintedAvatars::initialOf(name, QStringLiteral("群")),
        s.avatarPlaceholder, s.avatarGlyph, s.rowTitle.font);
    // right() is the circle's last pixel, so adding 12 leaves 11 clear pixels before the text.
    const int textLeft = circle.right() + 12;
    const int textWidth = row.right() - s.pageInset - textLeft;
    const QFontMetrics titleMetrics(s.rowTitle.font);
    const QFontMetrics subtitleMetrics(s.rowSubtitle.font);
    // Both lines and the 2 px between them form one block, centred in the row. The same 2 comes
    // back where the role line is drawn, so the two must change together.
    const int block = titleMetrics.height() + 2 + subtitleMetrics.height();
    const int top = row.top() + (row.height() - block) / 2;
    painter->setFont(s.rowTitle.font);
    painter->setPen(s.rowTitle.color);
    painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(name, Qt::ElideRight, textWidth));
    painter->setFont(s.rowSubtitle.font);
    painter->setPen(s.rowSubtitle.color);
    painter->drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, roleLabel(member->role));
    // The divider takes the row's last pixel line, runs to the right edge and is indented only on
    // the left.
    painter->fillRect(QRect(row.left() + s.dividerIndent, row.bottom(), row.width() - s.dividerIndent, 1), s.cardBorder);
    painter->restore();
}

ChatGroupMembersSheet::ChatGroupMembersSheet(QWidget *anchor, qint64 memberCount, std::shared_ptr<PagedStore> store,
    ChatGroupMemberRowDelegate::NameOf nameOf)
    : NuvoBottomSheet(anchor, GroupSettingsStyle::standard().card, GroupSettingsStyle::standard().barrier,
          GroupSettingsStyle::standard().sheetCornerRadius, 0.94)
    , m_store(std::move(store))
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    setObjectName(QStringLiteral("chat_group_all_members_sheet"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(s.sheetGap);
    auto *handle = new QWidget(content);
    handle->setFixedSize(s.handleWidth, s.handleHeight);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(s.handle.name()).arg(s.handleHeight / 2));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    // The number is the one the caller passed, not the store's count, which can be lower while
    // pages are still to be loaded.
    auto *title = new NuvoLabel(QStringLiteral("群成员 (%1)").arg(memberCount), content);
    title->setFont(s.sheetTitle.font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    NuvoPagedListOptions<ChatGroupMember> options;
    options.store = m_store;
    options.emptyLabel = QStringLiteral("暂无群成员");
    // The sheet is the delegate's parent and frees it; the list only gets a pointer through its
    // options.
    m_delegate = new ChatGroupMemberRowDelegate(std::move(nameOf), this);
    options.itemDelegate = m_delegate;
    m_list = new NuvoPagedList<ChatGroupMember>(std::move(options), content);
    m_list->setObjectName(QStringLiteral("chat_group_all_members_list"));
    // Has to follow the list's creation, since the viewport to repaint belongs to it.
    m_delegate->bind(ImageLoaderScope::loaderFor(anchor), m_list->listView()->viewport());
    // Without an anchor or its window 480 is assumed, so the list is at least 480 - 80 = 400 px
    // high. The 80 is taken off for what stands above the list.
    const int height = anchor && anchor->window() ? int(anchor->window()->height() * s.allMembersHeight) : 480;
    m_list->setMinimumHeight(height - 80);
    column->addWidget(m_list, 1);
    setContent(content);
    connect(m_list, &NuvoPagedListBase::itemClicked, this, [this](qsizetype row) {
        // The row is checked against the store at the time of the click, and the item may still be
        // null, so both are tested before the member is read.
        if (row < 0 || row >= m_store->count())
            return;
        if (const ChatGroupMember *member = pagedItem<ChatGroupMember>(*m_store, row))
            choose(member->userId);
    });
    // Started last, when the list and the click handler are already in place to receive the first
    // page.
    m_store->start();
}

ChatGroupMembersSheet::~ChatGroupMembersSheet() = default;

void ChatGroupMembersSheet::choose(qint64 userId)
{
    // The first valid choice wins: a second tap, or one after the sheet has finished, leaves
    // m_chosen as it is.
    if (userId < 1 || m_chosen || isFinished())
        return;
    // Set before finish(), so code that runs on closing already finds the id. The 0 passed to
    // finish does not carry it.
    m_chosen = userId;
    finish(0);
}
