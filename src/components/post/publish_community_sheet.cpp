/*
 * Lets the user pick a community from a list in a bottom sheet. open shows the sheet and starts
 * the load; the picker's state changes then drive render, which switches between spinner and list
 * and refills the item model. Rows stand in the same order as the state's communities, and a click
 * relies on that to turn a row number back into a community. The choice leaves through the chosen
 * signal, not through the sheet's result.
 */
#include "components/post/publish_community_sheet.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "components/common/nuvo_spinner.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/post/publish_community_picker_state.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kPublishCommunitySheetHeight = 360;
constexpr int kPublishCommunityRowHeight = 60;
constexpr int kPublishCommunityChevron = 16;
constexpr int kPublishCommunitySubtitleRole = Qt::UserRole + 1;

// Becomes null by itself when the sheet is destroyed, so current() never returns a dangling
// pointer.
QPointer<PublishCommunitySheet> gPublishCommunitySheet;

// Paints a row: the name over the member count, a chevron at the end.
class PublishCommunityRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return { option.rect.width(), kPublishCommunityRowHeight };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const NuvoTheme theme = NuvoTheme::light();
        painter->save();
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, NuvoMenuStyle::standard().hover);
        // The right inset of 16 + 16 + 8 = 40 px keeps the text clear of the chevron, its margin
        // and a gap. A 60 px row leaves 44 px of height: the name sits at the bottom of the first
        // 22, the subtitle starts at 24.
        const QRect text = option.rect.adjusted(16, 8, -(16 + kPublishCommunityChevron + 8), -8);
        QFont title = option.font;
        title.setPixelSize(15);
        painter->setFont(title);
        painter->setPen(theme.colors().text);
        const QString name = index.data(Qt::DisplayRole).toString();
        painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
            QFontMetrics(title).elidedText(name, Qt::ElideRight, text.width()));
        QFont subtitle = option.font;
        subtitle.setPixelSize(12);
        painter->setFont(subtitle);
        painter->setPen(theme.colors().muted);
        painter->drawText(text.adjusted(0, text.height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
            index.data(kPublishCommunitySubtitleRole).toString());
        const QRectF chevron(option.rect.right() - 16 - kPublishCommunityChevron,
            option.rect.center().y() - kPublishCommunityChevron / 2.0, kPublishCommunityChevron, kPublishCommunityChevron);
        NuvoIcons::paint(*painter, NuvoIconShape::ChevronRight, chevron, theme.colors().faint);
        painter->restore();
    }
};

} // namespace

PublishCommunitySheet::PublishCommunitySheet(QWidget *anchor, std::shared_ptr<PublishCommunityPickerState> picker)
    : NuvoBottomSheet(anchor, NuvoMenuStyle::standard().surface, NuvoMenuStyle::standard().sheetBarrier, 16, 0.9)
    , m_picker(std::move(picker))
{
    gPublishCommunitySheet = this;
    auto *content = new QWidget;
    // A fixed height keeps the sheet from jumping when the spinner gives way to the list.
    content->setFixedHeight(kPublishCommunitySheetHeight);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 16, 0, 8);
    auto *title = new NuvoLabel(QStringLiteral("选择社区"));
    QFont heavy = title->font();
    heavy.setPixelSize(17);
    heavy.setWeight(QFont::Black);
    title->setFont(heavy);
    title->setContentsMargins(16, 0, 16, 8);
    layout->addWidget(title);
    const NuvoTheme theme = NuvoTheme::light();
    m_spinner = new NuvoSpinner(24, 2.5, theme.colors().accent);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_model = new QStandardItemModel(this);
    m_list = new QListView;
    m_list->setModel(m_model);
    // The view does not take ownership of its delegate, so the list is made its parent.
    m_list->setItemDelegate(new PublishCommunityRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list, 1);
    setContent(content);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const auto &communities = m_picker->state().communities;
        // Ignores clicks once the sheet has finished, so only one choice is sent, and rows that
        // the current state no longer has.
        if (isFinished() || index.row() < 0 || index.row() >= communities.size())
            return;
        // A copy, so the value holds even if a receiver of the signal changes the picker's state.
        const CommunitySummary community = communities.at(index.row());
        Q_EMIT chosen(community);
        finish(1);
    });
    connect(m_picker.get(), &StateHolderBase::stateChanged, this, &PublishCommunitySheet::render);
    render();
}

PublishCommunitySheet::~PublishCommunitySheet() = default;

PublishCommunitySheet *PublishCommunitySheet::current()
{
    return gPublishCommunitySheet;
}

void PublishCommunitySheet::open()
{
    // The result is not needed here, but the call is what shows the sheet; loading begins after
    // it, with render already connected.
    fireAndForget(result());
    fireAndForget(m_picker->load());
}

// Rebuilds the rows from scratch on each state change, which keeps row numbers equal to positions
// in communities.
void PublishCommunitySheet::render()
{
    const auto &s = m_picker->state();
    m_spinner->setVisible(s.loading);
    m_list->setVisible(!s.loading);
    m_model->clear();
    for (const CommunitySummary &community : s.communities) {
        auto *item = new QStandardItem(community.name);
        item->setData(PublishCommunityPickerState::memberText(community), kPublishCommunitySubtitleRole);
        m_model->appendRow(item);
    }
}
