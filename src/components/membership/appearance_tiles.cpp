/*
 * Draws the choices for an avatar frame or a theme and lays them out in a grid. A new State makes
 * the grid rebuild its children, and place() then positions them, or just measures them for height
 * queries. Frame tiles hold a label and a button and get their state on creation; theme tiles
 * paint themselves and get theirs in place(), because their label layout depends on the grid's
 * width. A tap runs the tile's callback into the grid's onSelect. Heights computed for a tile must
 * match what its painting and placement use.
 */
#include "components/membership/appearance_tiles.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/membership/appearance_resource_names.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_frame_image.h"
#include "constants/membership/membership_frame_assets.h"
#include "constants/theme/nuvo_theme.h"

#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr QColor kAppearanceAccent(0x1E, 0x5E, 0x44);
constexpr QColor kAppearanceBorder(0xEB, 0xEA, 0xE6);
constexpr QColor kAppearanceSelectedFill(0xE8, 0xF2, 0xED);
constexpr QColor kThemeTileGround(0xF5, 0xF1, 0xE8);
constexpr int kTileRadius = 16;
constexpr int kGridGap = 8;

// The order counts twice: it is the order of the tiles, and a frame's position in it selects its
// backdrop cell.
const QStringList &frameIds()
{
    static const QStringList ids = { QStringLiteral("member_frame_01"), QStringLiteral("member_frame_02"),
        QStringLiteral("member_frame_03"), QStringLiteral("member_frame_04"), QStringLiteral("member_frame_05"),
        QStringLiteral("member_frame_06") };
    return ids;
}

// "default" has to stay first, since themeLayout() skips the first entry when it looks for closed
// themes.
const QStringList &themeChoices()
{
    static const QStringList ids = { QStringLiteral("default"), QStringLiteral("member_theme_01"),
        QStringLiteral("member_theme_02"), QStringLiteral("member_theme_03") };
    return ids;
}

struct AppearanceTileFonts {
    QFont name;
    QFont chip;
    QFont small;
    QColor text;
    QColor muted;
};

// Built on the first call, because fonts need the application object to exist. Measuring and
// painting share this one set, so text takes the room that was computed for it.
const AppearanceTileFonts &tileFonts()
{
    static const AppearanceTileFonts fonts = [] {
        const NuvoTheme theme = NuvoTheme::light();
        AppearanceTileFonts made;
        made.name = theme.text(NuvoTextRole::BodyMedium).font;
        made.name.setWeight(QFont::DemiBold);
        made.chip = theme.text(NuvoTextRole::LabelSmall).font;
        made.chip.setPixelSize(10);
        made.small = theme.text(NuvoTextRole::BodySmall).font;
        made.text = theme.colors().text;
        made.muted = theme.colors().muted;
        return made;
    }();
    return fonts;
}

QString overlayName(const QString &themeId)
{
    if (themeId == QLatin1String("member_theme_01"))
        return QStringLiteral("selection_moss");
    if (themeId == QLatin1String("member_theme_02"))
        return QStringLiteral("selection_sun");
    if (themeId == QLatin1String("member_theme_03"))
        return QStringLiteral("selection_night");
    return QStringLiteral("selection_profile_overlay");
}

// Leaves its own font, pen and brush on the painter, so a caller must set them again before it
// draws anything else.
void paintChip(QPainter &painter, const QRectF &rect, const QString &text)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAppearanceSelectedFill);
    painter.drawRoundedRect(rect, 12, 12);
    painter.setFont(tileFonts().chip);
    painter.setPen(kAppearanceAccent);
    painter.drawText(rect, Qt::AlignCenter, text);
}

// The text plus 4 px on each side. Layout and painting both call this, so the height reserved for
// a chip is the height drawn.
QSizeF chipSize(const QString &text)
{
    const QFontMetricsF metrics(tileFonts().chip);
    return { metrics.horizontalAdvance(text) + 8, metrics.height() + 8 };
}

// The overlay stretched over a box of that size, scaled by 1.1 about its centre (the default theme's moved down by
// 2.5 %) and faded from the top, made once per overlay, size and kind and kept: tiles repaint often.
QImage fadedOverlay(const QImage &overlay, const QSize &size, bool defaultTheme, bool overPicture)
{
    static QHash<QString, QImage> made;
    // cacheKey() tells images apart by their contents, so another overlay of the same size gets
    // its own entry. Both flags belong in the key because they change the pixels.
    const QString key = QStringLiteral("%1:%2x%3:%4%5")
                            .arg(overlay.cacheKey())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(defaultTheme))
                            .arg(int(overPicture));
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The painter has a block of its own so that it is finished with layer before the image is
        // stored and returned.
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF local(QPointF(0, 0), QSizeF(size));
        QRectF scaled(0, 0, local.width() * 1.1, local.height() * 1.1);
        // Growing by 1.1 leaves 5 % over on each side, so the 2.5 % shift still covers the top.
        // For 200x150 the overlay is 220x165 and starts at y = -7.5, or at -3.75 once shifted.
        scaled.moveCenter(local.center());
        if (defaultTheme)
            scaled.translate(0, local.height() * 0.025);
        inner.drawImage(scaled, overlay);
        // Over a picture the upper 52 % of the overlay keeps an alpha of 140 of 255, rising to
        // full at 62 %, so the picture shows through at the top. Without a picture the mask is
        // opaque throughout and changes nothing.
        const qreal start = overPicture ? 0.55 : 1.0;
        QLinearGradient mask(0, 0, 0, local.height());
        mask.setColorAt(0, QColor(255, 255, 255, int(start * 255)));
        mask.setColorAt(0.52, QColor(255, 255, 255, int(start * 255)));
        mask.setColorAt(0.62, Qt::white);
        mask.setColorAt(1.0, Qt::white);
        // DestinationIn multiplies what is already drawn by the mask's alpha; the mask's white is
        // not painted.
        inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        inner.fillRect(local, mask);
    }
    made.insert(key, layer);
    return layer;
}

} // namespace

// Treats the sheet as cells in 2 columns and 4 rows, numbered row by row from 0. The whole sheet
// is drawn so that the wanted cell lands on the box, and the clip cuts off the rest: index 3 moves
// it left by one box width and up by one box height. A missing sheet or a negative index, as for
// an unlisted frame id, gives plain white.
void paintAvatarSelectionBackdrop(QPainter &painter, const QRectF &box, int index)
{
    const QImage sheet = MembershipFrameImage::bundledImage(
        QStringLiteral("assets/images/optimized/membership_frames/v2/selection_backdrops.webp"));
    painter.save();
    // Intersecting keeps the caller's clip, such as a tile's rounded corners, in force.
    painter.setClipRect(box, Qt::IntersectClip);
    if (sheet.isNull() || index < 0) {
        painter.fillRect(box, Qt::white);
    } else {
        const QRectF whole(box.left() - (index % 2) * box.width(), box.top() - (index / 2) * box.height(),
            2 * box.width(), 4 * box.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(whole, sheet);
    }
    painter.restore();
}

void paintThemeTilePreview(QPainter &painter, const QRectF &box, const QString &themeId)
{
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(box, kThemeTileGround);
    const std::optional<QString> path = MembershipThemeAssets::path(themeId);
    const QImage picture = path ? MembershipFrameImage::bundledImage(*path) : QImage();
    if (!picture.isNull()) {
        // Covering the box, aligned top right.
        const qreal scale = std::max(box.width() / picture.width(), box.height() / picture.height());
        // The larger of the two ratios fills the box both ways. A 300x140 picture in a 150x112 box
        // is scaled by 0.8 to 240x112, and the 90 px that stick out on the left are clipped.
        const QSizeF drawn(picture.width() * scale, picture.height() * scale);
        painter.drawImage(QRectF(QPointF(box.right() - drawn.width(), box.top()), drawn), picture);
    }
    const QImage overlay = MembershipFrameImage::bundledImage(
        QStringLiteral("assets/images/optimized/membership_themes/v2/") + overlayName(themeId) + QStringLiteral(".webp"));
    if (!overlay.isNull()) {
        // A theme without a picture path is handled as the default one. The fade depends on the
        // picture having loaded, so a failed load leaves the overlay at full strength over the
        // plain ground.
        painter.drawImage(box.topLeft(), fadedOverlay(overlay, box.size().toSize(), !path, !picture.isNull()));
    }
    painter.restore();
}

AppearanceFrameTile::AppearanceFrameTile(QString frameId, QWidget *parent)
    : QWidget(parent)
    , m_frameId(std::move(frameId))
{
    setObjectName(QStringLiteral("frame-choice-") + m_frameId);
    m_name = new NuvoLabel(membershipResourceName(m_frameId), this);
    m_name->setFont(tileFonts().name);
    m_button = new QPushButton(this);
    NuvoTheme::setButtonKind(m_button, NuvoButtonKind::Text);
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    // Starts without a callback, so the button is disabled until the grid passes one.
    setState(false, false, {});
}

// A tap depends on onTap alone: an unavailable frame can still be tapped, and its button then
// reads as a preview. Selected takes precedence over available for the button's text. That text
// changes the button's width, so the children are placed again.
void AppearanceFrameTile::setState(bool selected, bool available, std::function<void()> onTap)
{
    m_selected = selected;
    m_available = available;
    m_onTap = std::move(onTap);
    m_button->setText(selected ? QStringLiteral("已选中") : available ? QStringLiteral("选择") : QStringLiteral("预览"));
    m_button->setEnabled(bool(m_onTap));
    setAccessibleName(membershipResourceName(m_frameId) + (selected ? QStringLiteral("，已选中") : QString()));
    place();
    update();
}

// At a width of 212 the inner width is 180, the picture area 120 high and the result 152.
int AppearanceFrameTile::upperHeight(int width) const
{
    // The frame at 3:2 inside 16 px of padding.
    return int(std::round((width - 32) * 2.0 / 3.0)) + 32;
}

// The 12 px side margins must leave at least 120 px for a single row, so 143 stacks and 144 does
// not, unless the name font is taller than 20 px. The width is a parameter so that
// heightForWidth() can ask about a width the tile does not have yet.
bool AppearanceFrameTile::stacksButtonAt(int width)
{
    return width - 24 < 120 || QFontMetrics(tileFonts().name).height() > 20;
}

bool AppearanceFrameTile::stacksButton() const
{
    return stacksButtonAt(width());
}

// Repeats the arithmetic of place(): the 16 is 8 px above the name row, where place() starts, and
// 8 px below it. A change to one needs the same change in the other.
int AppearanceFrameTile::heightForWidth(int width) const
{
    const int row = std::max(m_name->sizeHint().height(), m_button->sizeHint().height());
    const int lower = stacksButtonAt(width) ? m_name->sizeHint().height() + 4 + m_button->sizeHint().height() : row;
    return upperHeight(width) + lower + 16;
}

void AppearanceFrameTile::place()
{
    const int top = upperHeight(width()) + 8;
    // Clamped because a very narrow tile would otherwise give the label a negative width.
    const int inner = std::max(0, width() - 24);
    const QSize button = m_button->sizeHint();
    if (stacksButton()) {
        m_name->setGeometry(12, top, inner, m_name->sizeHint().height());
        m_button->setGeometry(12, top + m_name->sizeHint().height() + 4, std::min(inner, button.width()), button.height());
    } else {
        const int row = std::max(m_name->sizeHint().height(), button.height());
        m_name->setGeometry(12, top + (row - m_name->sizeHint().height()) / 2, inner - button.width() - 4,
            m_name->sizeHint().height());
        m_button->setGeometry(12 + inner - button.width(), top, button.width(), row);
    }
}

void AppearanceFrameTile::resizeEvent(QResizeEvent *)
{
    place();
}

void AppearanceFrameTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the centre of the 1 px border on pixel centres, so the whole line
    // falls inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kTileRadius, kTileRadius);
    painter.fillPath(shape, m_selected ? kAppearanceSelectedFill : QColor(Qt::white));
    painter.save();
    painter.setClipPath(shape);
    const QRectF upper(0, 0, width(), upperHeight(width()));
    const int index = int(frameIds().indexOf(m_frameId));
    paintAvatarSelectionBackdrop(painter, upper, index);
    const std::optional<QString> path = MembershipFrameAssets::path(m_frameId);
    const QImage frame = path ? MembershipFrameImage::bundledImage(*path) : QImage();
    if (!frame.isNull()) {
        const QRectF area = upper.adjusted(16, 16, -16, -16);
        // The frame is drawn as a square in the 3:2 area: at a width of 212 the area is 180x120
        // and the square 120, centred.
        const qreal side = std::min(area.width(), area.height());
        QRectF square(0, 0, side, side);
        square.moveCenter(area.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(square, frame);
    }
    if (m_selected)
        NuvoIcons::paint(painter, NuvoIconShape::CheckCircle, QRectF(width() - 8 - 22, 8, 22, 22), kAppearanceAccent);
    painter.restore();
    // Drawn after restore() has dropped the clip; with the clip still on, the outer half of the
    // line would be cut away.
    painter.setPen(QPen(m_selected ? kAppearanceAccent : kAppearanceBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

AppearanceThemeTile::AppearanceThemeTile(QString themeId, QWidget *parent)
    : QWidget(parent)
    , m_themeId(std::move(themeId))
{
    setObjectName(QStringLiteral("theme-choice-") + m_themeId);
    // The tile has no button child, so it must take the focus itself to receive key presses.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// open changes the spoken name and the closed line but does not block a tap; enabled and onTap
// decide that. The layout can change the tile's height, hence updateGeometry().
void AppearanceThemeTile::setState(bool selected, bool current, bool open, bool enabled, Layout layout,
    std::function<void()> onTap)
{
    m_selected = selected;
    m_current = current;
    m_open = open;
    m_layout = layout;
    m_onTap = std::move(onTap);
    setEnabled(enabled);
    setAccessibleName(membershipResourceName(m_themeId) + (open ? QString() : QStringLiteral("，仅预览，暂未开放")));
    updateGeometry();
    update();
}

// Static, with the layout passed in, so the grid can measure a layout it has not given to the
// tiles. At a width of 216 the preview is 150 high, so the result is 158 plus the label height
// and, if reserved, the closed line with its 8 px.
int AppearanceThemeTile::heightFor(int width, const Layout &layout)
{
    const int preview = int(std::round((width - 16) * 3.0 / 4.0));
    const int closed = layout.reserveClosedLine ? int(std::ceil(chipSize(QStringLiteral("仅预览 · 暂未开放")).height())) + 8 : 0;
    return 8 + preview + layout.labelHeight + closed;
}

int AppearanceThemeTile::heightForWidth(int width) const
{
    return heightFor(width, m_layout);
}

void AppearanceThemeTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kTileRadius, kTileRadius);
    painter.fillPath(shape, Qt::white);

    // Must use the same size as heightFor(), or the label and closed line below it would no longer
    // fit the tile.
    const QRectF preview(8, 8, width() - 16, std::round((width() - 16) * 3.0 / 4.0));
    QPainterPath previewShape;
    previewShape.addRoundedRect(preview, 12, 12);
    painter.save();
    painter.setClipPath(previewShape);
    paintThemeTilePreview(painter, preview, m_themeId);
    painter.restore();

    const AppearanceTileFonts &fonts = tileFonts();
    const QRectF label(12, preview.bottom(), width() - 24, m_layout.labelHeight);
    const QRectF icon(label.right() - 20, label.center().y() - 10, 20, 20);
    const QString name = membershipResourceName(m_themeId);
    const QFontMetricsF nameMetrics(fonts.name);
    // Leaves out the 20 px icon and a 4 px gap, so a long name is elided before it reaches the
    // icon.
    const QRectF text = label.adjusted(0, 0, -24, 0);
    painter.setFont(fonts.name);
    painter.setPen(fonts.text);
    const QSizeF chip = chipSize(QStringLiteral("当前使用"));
    if (m_layout.stacked) {
        const QRectF nameBox(text.left(), label.top() + 8, text.width(), nameMetrics.height());
        painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
        if (m_current)
            paintChip(painter, QRectF(QPointF(text.left(), nameBox.bottom() + 4), chip), QStringLiteral("当前使用"));
    } else {
        // The chip follows the name directly, so the name's box is cut to its measured width and
        // to the room available.
        const qreal nameWidth = std::min(nameMetrics.horizontalAdvance(name), text.width());
        painter.drawText(QRectF(text.left(), label.top(), nameWidth + 1, label.height()), Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
        if (m_current)
            paintChip(painter, QRectF(QPointF(text.left() + nameWidth + 4, label.center().y() - chip.height() / 2), chip),
                QStringLiteral("当前使用"));
    }
    if (m_selected) {
        NuvoIcons::paint(painter, NuvoIconShape::CheckCircle, icon, kAppearanceAccent);
    } else {
        QColor faded = fonts.muted;
        faded.setAlphaF(0.5);
        NuvoIcons::paint(painter, NuvoIconShape::RadioCircle, icon, faded);
    }
    // The line is reserved for the whole grid but painted just on tiles that are not open, so open
    // and closed tiles keep equal heights.
    if (m_layout.reserveClosedLine && !m_open) {
        const QSizeF closed = chipSize(QStringLiteral("仅预览 · 暂未开放"));
        paintChip(painter, QRectF(QPointF(12, label.bottom()), closed), QStringLiteral("仅预览 · 暂未开放"));
    }
    painter.setPen(QPen(m_selected ? kAppearanceAccent : kAppearanceBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void AppearanceThemeTile::mousePressEvent(QMouseEvent *event)
{
    // Taken, so the release comes here.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void AppearanceThemeTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the tile cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled() && m_onTap)
        m_onTap();
}

void AppearanceThemeTile::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
        m_onTap();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent.
    QWidget::keyPressEvent(event);
}

AppearanceResourceGrid::AppearanceResourceGrid(std::function<void(const std::optional<QString> &)> onSelect, QWidget *parent)
    : QWidget(parent)
    , m_onSelect(std::move(onSelect))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    rebuild();
}

void AppearanceResourceGrid::setState(State state)
{
    m_state = std::move(state);
    rebuild();
}

QList<AppearanceFrameTile *> AppearanceResourceGrid::frameTiles() const
{
    return findChildren<AppearanceFrameTile *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<AppearanceThemeTile *> AppearanceResourceGrid::themeTiles() const
{
    return findChildren<AppearanceThemeTile *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList AppearanceResourceGrid::notices() const
{
    QStringList texts;
    for (const NuvoLabel *notice : m_notices)
        texts.append(notice->text());
    return texts;
}

int AppearanceResourceGrid::columns(int width) const
{
    if (m_state.themeMode)
        return 2;
    return width >= 440 ? 3 : 2;
}

// Replaces the notices, tiles and empty card from m_state. The old children are deleted at once,
// so frameTiles() and themeTiles(), which search the child list, find just the new ones.
void AppearanceResourceGrid::rebuild()
{
    for (const QPointer<QWidget> &tile : m_tiles)
        delete tile.data();
    m_tiles.clear();
    for (NuvoLabel *notice : m_notices)
        delete notice;
    m_notices.clear();
    delete m_emptyCard;
    m_emptyCard = nullptr;

    const std::optional<AppearanceSnapshot> &snapshot = m_state.snapshot;
    const auto addNotice = [this](const QString &text) {
        auto *notice = new NuvoLabel(text, this);
        notice->setWordWrap(true);
        notice->setFont(tileFonts().small);
        notice->setObjectName(QStringLiteral("appearance-grid-notice"));
        notice->show();
        m_notices.push_back(notice);
    };
    if (!m_state.themeMode) {
        // Whether a frame is usable is known from the snapshot alone, so without one a card stands
        // in for the tiles. Themes are listed either way and count as closed.
        if (!snapshot) {
            auto *text = new NuvoLabel(QStringLiteral("头像框状态尚未确认"));
            m_emptyCard = new MembershipCard(text, false, this);
            m_emptyCard->show();
            updateGeometry();
            place(width(), true);
            return;
        }
        if (snapshot->preferences.frameId && !snapshot->usable(snapshot->preferences.frameId))
            addNotice(QStringLiteral("原头像框暂不可用，可预览或选择不佩戴。"));
        bool anyUsable = false;
        for (const QString &id : frameIds())
            anyUsable = anyUsable || snapshot->usable(id);
        if (!anyUsable)
            addNotice(QStringLiteral("仅预览，头像框暂未开放"));
        for (const QString &id : frameIds()) {
            auto *tile = new AppearanceFrameTile(id, this);
            // Left empty when the grid is disabled, which in turn disables the tile's button.
            std::function<void()> tap;
            if (m_state.enabled)
                tap = [this, id] { m_onSelect(id); };
            // A frame counts as available if it is usable and the membership is active; otherwise
            // the tile offers a preview.
            tile->setState(m_state.selectedId == id, snapshot->usable(id) && snapshot->memberActive, std::move(tap));
            tile->show();
            m_tiles.emplace_back(tile);
        }
    } else {
        for (const QString &id : themeChoices()) {
            auto *tile = new AppearanceThemeTile(id, this);
            tile->show();
            m_tiles.emplace_back(tile);
        }
    }
    updateGeometry();
    // New children do not change the grid's own size, so no resize event can be relied on to place
    // them.
    place(width(), true);
}

AppearanceThemeTile::Layout AppearanceResourceGrid::themeLayout(int width) const
{
    const AppearanceTileFonts &fonts = tileFonts();
    const qreal tile = (width - kGridGap) / 2.0;
    const QFontMetricsF nameMetrics(fonts.name);
    const QSizeF chip = chipSize(QStringLiteral("当前使用"));
    AppearanceThemeTile::Layout layout;
    // Measured with the default theme's name for the whole grid, so the tiles switch to stacking
    // together and their labels have equal heights.
    layout.stacked = tile < nameMetrics.horizontalAdvance(QStringLiteral("默认主题")) + chip.width() + 64;
    if (layout.stacked) {
        const QRectF name = nameMetrics.boundingRect(QRectF(0, 0, std::max(1.0, tile - 48), 1000), Qt::TextWordWrap,
            QStringLiteral("默认主题"));
        layout.labelHeight = int(std::ceil(name.height() + chip.height() + 24));
    } else {
        layout.labelHeight = int(std::ceil(std::max(nameMetrics.height(), chip.height()) + 8 + 16));
    }
    const std::optional<AppearanceSnapshot> &snapshot = m_state.snapshot;
    // One closed theme is enough to reserve the line on every theme tile, and a missing snapshot
    // reserves it too. mid(1) leaves out "default", which place() treats as open.
    for (const QString &id : themeChoices().mid(1))
        layout.reserveClosedLine = layout.reserveClosedLine || !snapshot || !snapshot->usable(id);
    return layout;
}

// Measures and places in one pass, so the reported height and the real positions cannot drift
// apart. It returns the total height for the width; with apply false it changes no widget.
int AppearanceResourceGrid::place(int width, bool apply)
{
    int y = 0;
    if (m_emptyCard) {
        const int height = m_emptyCard->hasHeightForWidth() ? m_emptyCard->heightForWidth(width) : m_emptyCard->sizeHint().height();
        if (apply)
            m_emptyCard->setGeometry(0, 0, width, height);
        return height;
    }
    for (NuvoLabel *notice : m_notices) {
        const int height = notice->heightForWidth(width);
        if (apply)
            notice->setGeometry(0, y, width, height);
        y += height + kGridGap;
    }
    const int count = columns(width);
    const qreal tileWidth = (width - (count - 1) * kGridGap) / qreal(count);
    const AppearanceThemeTile::Layout layout = m_state.themeMode ? themeLayout(width) : AppearanceThemeTile::Layout {};
    int rowHeight = 0;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        QWidget *tile = m_tiles[i];
        // A tile destroyed elsewhere is skipped, but its index still counts, so the others keep
        // their columns.
        if (!tile)
            continue;
        const int column = int(i) % count;
        if (column == 0 && i > 0) {
            y += rowHeight + kGridGap;
            rowHeight = 0;
        }
        // Theme tiles receive their state here, on each real placement, because the layout that
        // goes with it was computed for this width.
        if (auto *theme = qobject_cast<AppearanceThemeTile *>(tile); theme && apply) {
            const QString id = theme->themeId();
            const bool open = id == QLatin1String("default") || (m_state.snapshot && m_state.snapshot->usable(id));
            std::function<void()> tap;
            if (m_state.enabled)
                tap = [this, id] { m_onSelect(id); };
            theme->setState(m_state.selectedId == id, m_state.currentId == id, open, m_state.enabled, layout, std::move(tap));
        }
        // Both edges are rounded from the exact position, so errors do not add up and the last
        // column ends at the full width. At 440 with 3 columns a tile is 141.33 wide: the edges
        // are 0 to 141, 149 to 291 and 299 to 440.
        const int left = int(std::round(column * (tileWidth + kGridGap)));
        const int right = int(std::round(column * (tileWidth + kGridGap) + tileWidth));
        // heightFor() takes the new layout directly, as in a measuring pass the tile still holds
        // its earlier one.
        const int height = m_state.themeMode ? AppearanceThemeTile::heightFor(right - left, layout)
                                             : tile->heightForWidth(right - left);
        if (apply)
            tile->setGeometry(left, y, right - left, height);
        // The tallest tile sets the row's height and so the start of the next row.
        rowHeight = std::max(rowHeight, height);
    }
    return y + rowHeight;
}

int AppearanceResourceGrid::heightForWidth(int width) const
{
    // The cast is sound because place() with apply false writes no member and moves no child.
    return const_cast<AppearanceResourceGrid *>(this)->place(width, false);
}

QSize AppearanceResourceGrid::sizeHint() const
{
    // With no width yet, 440 stands in, the least width at which frames get three columns.
    const int w = width() > 0 ? width() : 440;
    return { w, heightForWidth(w) };
}

void AppearanceResourceGrid::resizeEvent(QResizeEvent *)
{
    place(width(), true);
}
