/*
 * Paints a sign-in button for one outside provider: a circular picture with the name beneath. A
 * small table maps the provider key to its picture and name. The constructor and both static
 * lookups go through the same search, so an unknown key throws from any of them. The constructor
 * keeps the loaded picture and the text, and painting reads them back, taking font and colours
 * from the light theme.
 */
#include "components/auth/social_login_tile.h"

#include "components/common/bundled_image.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/client_error.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The three providers the sign-in page can draw, each with its picture and its name.
struct ProviderLook {
    const char *provider;
    const char *asset;
    const char *label;
};

constexpr ProviderLook kLooks[] = {
    { "apple", "assets/images/optimized/figma/apple.webp", "Apple" },
    { "weixin", "assets/images/optimized/figma/wechat.webp", "微信" },
    { "douyin", "assets/images/optimized/figma/douyin.webp", "抖音" },
};

// The match is exact and case-sensitive, so "Apple" is refused. The reference points into the
// static table and stays valid.
const ProviderLook &lookOf(const QString &provider)
{
    for (const ProviderLook &look : kLooks) {
        if (provider == QLatin1String(look.provider))
            return look;
    }
    throw ClientError::invalidArgument(QStringLiteral("provider"), QStringLiteral("不支持的登录方式"));
}

} // namespace

SocialLoginTile::SocialLoginTile(const QString &provider, QWidget *parent)
    : QAbstractButton(parent)
    , m_provider(provider)
{
    // Looked up before the tile is set up, so an unknown provider throws out of the constructor.
    const ProviderLook &look = lookOf(provider);
    setObjectName(QStringLiteral("login-social-") + provider);
    setText(QString::fromUtf8(look.label));
    setAccessibleName(text() + QStringLiteral("登录"));
    setCursor(Qt::PointingHandCursor);
    m_image = BundledImage::pixmap(QStringLiteral(":/") + QString::fromUtf8(look.asset));
    setFixedSize(sizeHint());
}

QString SocialLoginTile::assetPath(const QString &provider)
{
    return QString::fromUtf8(lookOf(provider).asset);
}

QString SocialLoginTile::label(const QString &provider)
{
    return QString::fromUtf8(lookOf(provider).label);
}

QSize SocialLoginTile::sizeHint() const
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoTextStyle &style = theme.text(NuvoTextRole::BodySmall);
    return { kWidth, kImageSize + kLabelGap + QFontMetrics(style.font).height() };
}

void SocialLoginTile::paintEvent(QPaintEvent *)
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoTextStyle &style = theme.text(NuvoTextRole::BodySmall);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A disabled tile (its sign-in is running) is drawn faded.
    if (!isEnabled())
        painter.setOpacity(0.5);
    // At the fixed width of 80 the left edge is (80 - 50) / 2.0 = 15.
    const QRectF circle((width() - kImageSize) / 2.0, 0, kImageSize, kImageSize);
    QPainterPath clip;
    clip.addEllipse(circle);
    // Saving here limits the clip to the picture. Without the restore, the label below the circle
    // would be clipped away; the faded opacity was set earlier and so still applies to it.
    painter.save();
    painter.setClipPath(clip);
    if (m_image.isNull())
        painter.fillPath(clip, theme.colors().accentPale);
    else
        painter.drawPixmap(circle, m_image, QRectF(m_image.rect()));
    painter.restore();
    painter.setFont(style.font);
    painter.setPen(style.color);
    const QRectF labelBox(0, kImageSize + kLabelGap, width(), height() - kImageSize - kLabelGap);
    painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, text());
}
