#include "components/user/public_user_profile_avatar.h"

#include "components/common/nuvo_network_image.h"
#include "components/user/public_user_profile_style.h"
#include "utils/text.h"

#include <QPainter>
#include <QRegion>

namespace {

// Paints a filled disc with the glyph centred on it, reading colours and font from the shared
// style at each paint.
class PublicProfileAvatarFallback final : public QWidget {
public:
    explicit PublicProfileAvatarFallback(QString glyph)
        : m_glyph(std::move(glyph))
    {
        setObjectName(QStringLiteral("public-profile-avatar-fallback"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.avatarFallback);
        painter.drawEllipse(rect());
        // The pen was switched off so the disc has no outline; text needs one again.
        painter.setPen(s.fallbackGlyph.color);
        painter.setFont(s.fallbackGlyph.font);
        painter.drawText(rect(), Qt::AlignCenter, m_glyph);
    }

private:
    QString m_glyph;
};

} // namespace

PublicUserProfileAvatar::PublicUserProfileAvatar(const QString &url, const QString &displayName, QWidget *parent)
    : QWidget(parent)
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    setObjectName(QStringLiteral("public-profile-avatar"));
    setFixedSize(s.avatarSize, s.avatarSize);
    setCursor(Qt::PointingHandCursor);
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    options.cacheWidth = s.avatarDecodeSize;
    options.cacheHeight = s.avatarDecodeSize;
    // The disk copy may be up to twice the decode size in each direction.
    options.maxDiskWidth = s.avatarDecodeSize * 2;
    options.maxDiskHeight = s.avatarDecodeSize * 2;
    m_image = new NuvoNetworkImage(options, this);
    // Placeholder and error state show the same glyph, each through a widget of its own.
    m_image->setPlaceholder(new PublicProfileAvatarFallback(fallbackGlyph(displayName)));
    m_image->setErrorWidget(new PublicProfileAvatarFallback(fallbackGlyph(displayName)));
    m_image->setUrl(url);
    m_image->setGeometry(rect());
    // The mask clips children too, so a square picture appears round, and clicks in the corners
    // outside the circle miss the widget.
    setMask(QRegion(rect(), QRegion::Ellipse));
}

QString PublicUserProfileAvatar::fallbackGlyph(const QString &displayName)
{
    const QString initial = Text::avatarInitial(displayName);
    // A name that yields no initial shows "?" instead of an empty disc.
    return initial.isEmpty() ? QStringLiteral("?") : initial;
}

void PublicUserProfileAvatar::resizeEvent(QResizeEvent *)
{
    // No layout manages the image and a mask does not follow the widget's size, so both are set
    // again here.
    m_image->setGeometry(rect());
    setMask(QRegion(rect(), QRegion::Ellipse));
}
