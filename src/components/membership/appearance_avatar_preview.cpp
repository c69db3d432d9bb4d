/*
 * Shows how an avatar looks with a frame and a member mark at two sizes, and draws the card that
 * holds such a preview above a settings row. setAppearance() passes the same values to both sizes,
 * so they stay in step. The discs inside show either a network picture or a painted person. The
 * card paints its background, backdrop and border itself, behind its child widgets.
 */
#include "components/membership/appearance_avatar_preview.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/membership/appearance_tiles.h"
#include "components/membership/membership_framed_avatar.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace {

constexpr QColor kPreviewAccent(0x1E, 0x5E, 0x44);
constexpr QColor kPreviewDisc(0xE8, 0xF2, 0xED);
constexpr QColor kPreviewBorder(0xEB, 0xEA, 0xE6);

// The avatar inside a preview: the picture at the address, clipped to a circle, or a person on a pale green disc.
class AppearanceAvatarDisc final : public QWidget {
public:
    explicit AppearanceAvatarDisc(int size, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(size, size);
        // The mask also clips child widgets, which is what makes the square picture round.
        setMask(QRegion(rect(), QRegion::Ellipse));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // A missing or blank address removes the picture and brings back the painted person. The image
    // widget is created at the first real address and reused for later ones.
    void setUrl(const std::optional<QString> &url)
    {
        if (url && !url->trimmed().isEmpty()) {
            if (!m_image) {
                NuvoNetworkImageOptions options;
                options.fit = NuvoBoxFit::Cover;
                options.cacheWidth = 256;
                options.cacheHeight = 256;
                options.maxDiskWidth = 512;
                options.maxDiskHeight = 512;
                m_image = new NuvoNetworkImage(options, this);
                // Set once is enough, because the disc has a fixed size.
                m_image->setGeometry(rect());
                m_image->show();
            }
            m_image->setUrl(*url);
        } else if (m_image) {
            delete m_image;
            m_image = nullptr;
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Once an address is set, the person is no longer painted here, even before the picture
        // has arrived.
        if (m_image)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPreviewDisc);
        painter.drawEllipse(rect());
        // The icon takes half the disc and is centred: at size 80 it is 40 wide and starts at 20.
        const qreal icon = width() * 0.5;
        NuvoIcons::paint(painter, NuvoIconShape::Person,
            QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), kPreviewAccent);
    }

private:
    NuvoNetworkImage *m_image = nullptr;
};

NuvoLabel *memberMark(QWidget *parent)
{
    const NuvoTheme theme = NuvoTheme::light();
    auto *mark = new NuvoLabel(QStringLiteral("会员"), parent);
    QFont font = theme.text(NuvoTextRole::BodySmall).font;
    font.setWeight(QFont::DemiBold);
    mark->setFont(font);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::WindowText, kPreviewAccent);
    mark->setPalette(palette);
    mark->setAlignment(Qt::AlignHCenter);
    return mark;
}

} // namespace

AppearanceAvatarPreview::AppearanceAvatarPreview(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addStretch();
    // The last three parameters are references to the members, so each call fills one set of
    // pointers that setAppearance() uses later.
    const auto addPreview = [this, row](int size, const QString &name, MembershipFramedAvatar *&avatar, NuvoLabel *&mark,
                                QWidget *&image) {
        auto *column = new QWidget(this);
        column->setAccessibleName(name);
        auto *stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        image = new AppearanceAvatarDisc(size);
        avatar = new MembershipFramedAvatar(size, image, nullptr, QStringLiteral("appearance-preview-%1").arg(size), true, column);
        stack->addWidget(avatar, 0, Qt::AlignHCenter);
        mark = memberMark(column);
        stack->addWidget(mark, 0, Qt::AlignHCenter);
        row->addWidget(column, 0, Qt::AlignVCenter);
    };
    addPreview(80, QStringLiteral("大头像预览"), m_large, m_largeMark, m_largeImage);
    addPreview(40, QStringLiteral("小头像预览"), m_small, m_smallMark, m_smallImage);
    row->addStretch();
    // Without a snapshot the member mark starts hidden, with its room already reserved.
    setAppearance(AppearanceValues {}, std::nullopt, std::nullopt);
}

void AppearanceAvatarPreview::setAppearance(const AppearanceValues &values, const std::optional<AppearanceSnapshot> &snapshot,
    const std::optional<QString> &avatarUrl)
{
    m_large->setFrameId(values.frameId);
    m_small->setFrameId(values.frameId);
    // An unchanged address leaves the discs alone, so changing only the frame or the badge does
    // not set the picture again.
    if (avatarUrl != m_avatarUrl) {
        m_avatarUrl = avatarUrl;
        // The members are plain QWidget pointers because the disc type is local to this source
        // file. The constructor puts nothing but discs into them, which the cast relies on.
        static_cast<AppearanceAvatarDisc *>(m_largeImage)->setUrl(avatarUrl);
        static_cast<AppearanceAvatarDisc *>(m_smallImage)->setUrl(avatarUrl);
    }
    // The mark needs both the badge setting and an active membership; without a snapshot it stays
    // off.
    const bool mark = values.badgeVisible && snapshot && snapshot->memberActive;
    // The mark keeps its room while hidden, so the avatars do not move when it turns on.
    QSizePolicy keep = m_largeMark->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_largeMark->setSizePolicy(keep);
    m_smallMark->setSizePolicy(keep);
    m_largeMark->setVisible(mark);
    m_smallMark->setVisible(mark);
}

bool AppearanceAvatarPreview::showsMemberMark() const
{
    // isHidden() reflects the mark's own setting, while isVisible() would be false until the whole
    // window is shown. The small mark is switched together with this one, so checking one is
    // enough.
    return !m_largeMark->isHidden();
}

// Adding the preview and the settings row to the layouts makes them children of this card's
// widgets, so they are destroyed with it.
AvatarAppearancePreviewCard::AvatarAppearancePreviewCard(QWidget *preview, QWidget *settingsRow, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("avatar-appearance-preview-card"));
    auto *column = new QVBoxLayout(this);
    // One pixel stays free around the children, so the divider does not cover the border painted
    // at the edge.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_upper = new QWidget(this);
    auto *upper = new QVBoxLayout(m_upper);
    upper->setContentsMargins(16, 16, 16, 16);
    upper->setSpacing(8);
    const NuvoTheme theme = NuvoTheme::light();
    m_title = new NuvoLabel(m_upper);
    m_title->setFont(theme.text(NuvoTextRole::BodySmall).font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, kPreviewAccent);
    m_title->setPalette(palette);
    upper->addWidget(m_title);
    upper->addWidget(preview, 0, Qt::AlignHCenter);
    column->addWidget(m_upper);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain widget paints no background of its own; with this it fills itself with the palette's
    // window colour, set below.
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, kPreviewBorder);
    divider->setPalette(line);
    column->addWidget(divider);
    auto *settings = new QWidget(this);
    auto *settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(16, 0, 16, 0);
    settingsLayout->addWidget(settingsRow);
    column->addWidget(settings);
}

void AvatarAppearancePreviewCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString AvatarAppearancePreviewCard::title() const
{
    return m_title->text();
}

void AvatarAppearancePreviewCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path, so the half-pixel inset puts the line fully
    // inside: at width 300 the path runs from 0.5 to 299.5 and the line covers 0 to 1 and 299 to
    // 300.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    painter.fillPath(shape, Qt::white);
    painter.save();
    // The upper area is a rectangle; without the clip its backdrop would stick out past the card's
    // rounded top corners.
    painter.setClipPath(shape);
    paintAvatarSelectionBackdrop(painter, QRectF(m_upper->geometry()), 6);
    painter.restore();
    // The border comes last, over the fill and the backdrop, and after restore(), since the clip
    // would cut off the outer half of the line.
    painter.setPen(QPen(kPreviewBorder, 1));
    painter.drawPath(shape);
}
