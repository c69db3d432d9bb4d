/*
 * Shows group members as a grid of equally tall avatar tiles under a header, with an optional
 * invite tile at the end. The constructor builds the tiles; resizeEvent then places them by hand
 * through layoutGrid. layoutGrid and heightForWidth take their column count from the same
 * columnsFor and minimumCellWidth, so the reported height fits the rows that are placed. Taps
 * leave the widget as signals, which carry the user id for a member.
 */
#include "components/messages/group_member_preview.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/messages/group_settings_style.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

QLabel *groupPreviewLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    // Names come from users, so markup in them must appear as plain characters.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

// A tile that runs its action on a release inside it.
class GroupPreviewTile final : public QWidget {
public:
    // An empty action is allowed: the tile then keeps the normal cursor and ignores releases.
    GroupPreviewTile(std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        // The tile pressed also receives the release, even outside its bounds, so dragging off it
        // before letting go cancels the tap.
        if (m_onTap && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Returns a round view of twice the radius, with a person icon in place of a picture for a blank
// address, while loading and after an error.
QWidget *makeGroupMemberAvatar(const QString &avatarUrl, int radius, QWidget *parent)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    const int size = radius * 2;
    // A function rather than one widget, because the image takes two placeholders and a widget can
    // have only one parent.
    const auto placeholder = [&s, size] {
        auto *figure = new NuvoLabel;
        figure->setAlignment(Qt::AlignCenter);
        figure->setPixmap(NuvoIcons::icon(NuvoIconShape::Person, s.avatarGlyph, size / 2).pixmap(size / 2, size / 2));
        figure->setStyleSheet(QStringLiteral("background: %1;").arg(s.avatarPlaceholder.name()));
        return figure;
    };
    QWidget *view = nullptr;
    const QString url = avatarUrl.trimmed();
    if (!url.isEmpty()) {
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        // Twice the view's size, for sharp pictures on dense screens: radius 20 gives a view of 40
        // and a cached picture of 80 by 80.
        options.cacheWidth = size * 2;
        options.cacheHeight = size * 2;
        auto *image = new NuvoNetworkImage(options, parent);
        image->setPlaceholder(placeholder());
        image->setErrorWidget(placeholder());
        image->setUrl(url);
        view = image;
    } else {
        view = placeholder();
        view->setParent(parent);
    }
    view->setFixedSize(size, size);
    QPainterPath round;
    round.addEllipse(QRectF(0, 0, size, size));
    // The mask cuts the view and its children to a circle, so the picture and the placeholder need
    // no rounding of their own. It is made for the fixed size set above; another size would need a
    // new mask.
    view->setMask(QRegion(round.toFillPolygon().toPolygon()));
    return view;
}

GroupMemberPreview::GroupMemberPreview(
    qint64 memberCount, QList<GroupMemberTile> members, bool mayInvite, bool showViewAll, QWidget *parent)
    : QWidget(parent)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    // The count is passed in separately from the tiles, so the title can give a larger number than
    // the members shown.
    header->addWidget(groupPreviewLabel(QStringLiteral("群成员 (%1)").arg(memberCount), s.sectionTitle, m_header));
    header->addStretch(1);
    if (showViewAll) {
        auto *viewAll = new QPushButton(QStringLiteral("查看全部"), m_header);
        viewAll->setObjectName(QStringLiteral("chat_group_settings_view_all"));
        NuvoTheme::setButtonKind(viewAll, NuvoButtonKind::Text);
        viewAll->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronRight, s.muted, 14));
        // Puts the icon after the text, so the chevron points away from the words.
        viewAll->setLayoutDirection(Qt::RightToLeft);
        connect(viewAll, &QPushButton::clicked, this, &GroupMemberPreview::viewAllTapped);
        header->addWidget(viewAll);
    }
    m_header->adjustSize();

    const int labelHeight = QFontMetrics(s.memberLabel.font).height();
    // One height for all tiles: avatar box, spacing and a single label line. The 4 has to equal
    // the spacing set in the tiles' columns below; a box of 48 and a label of 16 would make 68.
    m_tileHeight = s.previewAvatarBox + 4 + labelHeight;
    for (const GroupMemberTile &member : members) {
        const qint64 userId = member.userId;
        std::function<void()> onTap;
        // A member with an id below 1 still gets a tile, but tapping it does nothing. The id is
        // captured by value because the action outlives this loop.
        if (userId >= 1)
            onTap = [this, userId] { Q_EMIT memberTapped(userId); };
        auto *tile = new GroupPreviewTile(onTap, this);
        tile->setObjectName(QStringLiteral("chat_group_member_tile_%1").arg(userId));
        tile->setToolTip(nuvoPlainToolTip(member.displayName));
        tile->setAccessibleName(QStringLiteral("查看") + member.displayName + QStringLiteral("的个人主页"));
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *box = new QWidget(tile);
        box->setFixedSize(s.previewAvatarBox, s.previewAvatarBox);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        QWidget *avatar = makeGroupMemberAvatar(member.avatarUrl, s.previewAvatarRadius, box);
        avatar->setObjectName(QStringLiteral("chat_group_member_avatar_%1").arg(userId));
        boxLayout->addWidget(avatar, 0, Qt::AlignCenter);
        column->addWidget(box, 0, Qt::AlignHCenter);
        QLabel *label = groupPreviewLabel(shortLabel(member.displayName), s.memberLabel, tile);
        label->setAlignment(Qt::AlignCenter);
        // The label's own width is ignored, so a long name can't force its tile wider than the
        // grid cell.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(label);
        m_tiles.append(tile);
    }
    // Appended last, so it takes the cell after the last member and is counted like any other tile
    // when the height is worked out.
    if (mayInvite) {
        auto *tile = new GroupPreviewTile([this] { Q_EMIT inviteTapped(); }, this);
        tile->setObjectName(QStringLiteral("chat_group_settings_invite"));
        tile->setAccessibleName(QStringLiteral("邀请"));
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *plus = new NuvoLabel(tile);
        plus->setFixedSize(s.previewAvatarRadius * 2, s.previewAvatarRadius * 2);
        plus->setAlignment(Qt::AlignCenter);
        plus->setPixmap(NuvoIcons::icon(NuvoIconShape::Plus, s.accent, s.previewAvatarRadius).pixmap(
            s.previewAvatarRadius, s.previewAvatarRadius));
        // The radius is half the fixed size, which turns the square label into a circle.
        plus->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                .arg(s.inviteCircle.name())
                                .arg(s.previewAvatarRadius));
        auto *box = new QWidget(tile);
        box->setFixedSize(s.previewAvatarBox, s.previewAvatarBox);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(plus, 0, Qt::AlignCenter);
        column->addWidget(box, 0, Qt::AlignHCenter);
        QLabel *label = groupPreviewLabel(QStringLiteral("邀请"), s.memberLabel, tile);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        m_tiles.append(tile);
    }
    setObjectName(QStringLiteral("chat_group_member_preview"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int GroupMemberPreview::minimumCellWidth() const
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    // Five characters of the label's size as the user's fonts scale it.
    const int fiveCharacters = 5 * QFontInfo(s.memberLabel.font).pixelSize();
    // A 16-pixel label font asks for 80, which applies when it exceeds the style's minimum; larger
    // fonts therefore lead to fewer columns.
    return std::max(s.previewMinCell, fiveCharacters);
}

int GroupMemberPreview::columnsFor(int width, int minimumCell)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    // n cells need n - 1 gaps, so one gap is added to the width before dividing. With a width of
    // 360, a cell of 64 and a gap of 8, this is 368 / 72 = 5 columns, which take 352.
    int columns = (width + s.previewColumnGap) / (minimumCell + s.previewColumnGap);
    // From 92 pixels on there are at least two columns, even if the cells get narrower than the
    // minimum. The lower bound of 1 also keeps the divisions by the column count valid at width 0.
    const int least = width >= 92 ? 2 : 1;
    return std::clamp(columns, least, s.previewMaxColumns);
}

QString GroupMemberPreview::shortLabel(const QString &name)
{
    const int limit = GroupSettingsStyle::standard().previewLabelChars;
    // Counted in graphemes, so an emoji made of several code points is not cut apart. With a limit
    // of 5, a name of five stays whole and one of six becomes five and the ellipsis.
    if (Text::graphemeLength(name) <= limit)
        return name;
    return Text::truncateGraphemes(name, limit) + QStringLiteral("…");
}

int GroupMemberPreview::heightForWidth(int width) const
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    const int columns = columnsFor(width, minimumCellWidth());
    // Rounds up: 11 tiles in 5 columns give (11 + 4) / 5 = 3 rows, with two gaps between them.
    const int rows = m_tiles.isEmpty() ? 0 : int((m_tiles.size() + columns - 1) / columns);
    const int grid = rows == 0 ? 0 : rows * m_tileHeight + (rows - 1) * s.previewGap;
    return m_header->sizeHint().height() + s.previewGap + grid;
}

QSize GroupMemberPreview::sizeHint() const
{
    // A nominal width, needed because the height can only be given for some width.
    const int width = 360;
    return { width, heightForWidth(width) };
}

QSize GroupMemberPreview::minimumSizeHint() const
{
    // The height belongs to that narrow width: a cell below 92 pixels means a single column with
    // all tiles stacked.
    return { minimumCellWidth(), heightForWidth(minimumCellWidth()) };
}

void GroupMemberPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutGrid(width());
}

void GroupMemberPreview::layoutGrid(int width)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(0, 0, width, headerHeight);
    const int columns = columnsFor(width, minimumCellWidth());
    // Shares out what the gaps leave and drops the remainder: width 360 with 5 columns and gaps of
    // 8 gives 328 / 5 = 65, and 3 pixels stay free on the right.
    const int cell = (width - s.previewColumnGap * (columns - 1)) / columns;
    const int top = headerHeight + s.previewGap;
    for (int i = 0; i < m_tiles.size(); ++i) {
        // Fills row by row: with 5 columns, tile 7 lands in row 1, column 2, both counted from 0.
        const int row = i / columns;
        const int column = i % columns;
        m_tiles.at(i)->setGeometry(column * (cell + s.previewColumnGap), top + row * (m_tileHeight + s.previewGap), cell,
            m_tileHeight);
    }
}
