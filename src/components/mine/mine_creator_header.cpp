#include "components/mine/mine_creator_header.h"

#include "components/common/nuvo_elided_label.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_profile_badge.h"
#include "components/mine/mine_avatar.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_identity_line.h"
#include "utils/text.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QtMath>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *pill(const QString &text, QWidget *parent)
{
    const MineStyle &s = MineStyle::standard();
    auto *label = new QLabel(text, parent);
    label->setFont(s.home.pill.font);
    const QColor tint = QColor(s.brand.red(), s.brand.green(), s.brand.blue(), int(255 * 0.1));
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: %4px %5px;")
                             .arg(s.home.pill.color.name(), tint.name(QColor::HexArgb))
                             .arg(s.home.pillRadius)
                             .arg(s.home.pillPadding.top())
                             .arg(s.home.pillPadding.left()));
    return label;
}

QWidget *stat(const QString &count, const QString &name, QWidget *parent)
{
    const MineStyle &s = MineStyle::standard();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *value = new QLabel(count, box);
    value->setObjectName(QStringLiteral("mine-creator-stat-") + name);
    value->setFont(s.home.statCount.font);
    value->setAlignment(Qt::AlignCenter);
    auto *label = new QLabel(name, box);
    label->setFont(s.home.statLabel.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(s.home.statLabel.color.name()));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(value);
    column->addWidget(label);
    box->setFixedHeight(s.home.statHeight);
    return box;
}

QFrame *statDivider(QWidget *parent)
{
    const MineStyle &s = MineStyle::standard();
    auto *line = new QFrame(parent);
    line->setFixedSize(1, s.home.statDividerHeight);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(s.hairline.name()));
    return line;
}

// The verification mark at the avatar's lower right.
class VerifiedMark final : public QWidget {
public:
    explicit VerifiedMark(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        const MineStyle &s = MineStyle::standard();
        setObjectName(QStringLiteral("mine-creator-avatar-verification"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // At the avatar's lower right, in the avatar's coordinates.
        const int side = s.home.verifiedMarkSize;
        setGeometry(s.home.avatarSize - side, s.home.avatarSize - side, side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &s = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.surface);
        painter.drawEllipse(QRectF(rect()));
        MineGlyphs::paint(painter, MineGlyph::Verified, QRectF(rect()).adjusted(1, 1, -1, -1), s.brand);
    }
};

} // namespace

QString MineCreatorHeader::bioText(const std::optional<QString> &bio, const std::optional<QString> &intro)
{
    if (bio && !Text::trim(*bio).isEmpty())
        return *bio;
    if (intro && !Text::trim(*intro).isEmpty())
        return *intro;
    return QStringLiteral("分享你的创作与生活");
}

MineCreatorHeader::MineCreatorHeader(
    MineCreatorHeaderContent content, std::shared_ptr<MembershipDecorationViewModel> decoration, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-creator-header"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.home.identityLineGap * 2);

    auto *row = new QHBoxLayout;
    row->setSpacing(s.home.headerGap);
    auto *avatarButton = new QToolButton(this);
    avatarButton->setObjectName(QStringLiteral("mine-creator-avatar-homepage"));
    avatarButton->setAccessibleName(QStringLiteral("进入创作者主页"));
    avatarButton->setToolTip(QStringLiteral("进入创作者主页"));
    avatarButton->setAutoRaise(true);
    avatarButton->setCursor(Qt::PointingHandCursor);
    avatarButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    auto *avatar = new MineAvatar(content.identity.avatarUrl.value_or(QString()), s.home.avatarSize,
        QStringLiteral("mine-profile-avatar"));
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *decorated = new MembershipAvatarDecoration(decoration, s.home.avatarSize, avatar, new VerifiedMark, true, avatarButton);
    decorated->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *buttonLayout = new QHBoxLayout(avatarButton);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(decorated);
    avatarButton->setFixedSize(decorated->sizeHint().expandedTo(QSize(s.home.avatarSize, s.home.avatarSize)));
    connect(avatarButton, &QToolButton::clicked, this, &MineCreatorHeader::homepageRequested);
    m_avatarButton = avatarButton;
    row->addWidget(avatarButton);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(s.home.identityLineGap);
    identity->addStretch();
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(s.home.identityLineGap * 2);
    auto *nickname = new NuvoElidedLabel(this);
    nickname->setObjectName(QStringLiteral("mine-creator-nickname"));
    nickname->setFont(s.home.nickname.font);
    nickname->setFullText(content.identity.nickname);
    // The pill follows the name; the name gives way (with an ellipsis) only when the row is short.
    nickname->setMaximumWidth(QFontMetrics(s.home.nickname.font).horizontalAdvance(content.identity.nickname) + 2);
    nameRow->addWidget(nickname, 1);
    nameRow->addWidget(pill(QStringLiteral("认证UP主"), this));
    nameRow->addStretch(0);
    identity->addLayout(nameRow);
    auto *level = pill(QStringLiteral("UP主等级: ") + content.levelLabel, this);
    level->setObjectName(QStringLiteral("mine-creator-level"));
    identity->addWidget(level, 0, Qt::AlignLeft);
    if (!content.identity.coboId.isEmpty()) {
        auto *line = new MineIdentityLine(content.identity.coboId, QStringLiteral("mine-creator-cobo-id"), this);
        connect(line, &MineIdentityLine::copyRequested, this, &MineCreatorHeader::copyRequested);
        identity->addWidget(line);
    }
    identity->addStretch();
    row->addLayout(identity, 1);
    if (!content.identity.coboId.isEmpty()) {
        m_qr = new QToolButton(this);
        m_qr->setObjectName(QStringLiteral("mine-creator-qr-entry"));
        m_qr->setToolTip(QStringLiteral("我的二维码"));
        m_qr->setAccessibleName(QStringLiteral("我的二维码"));
        m_qr->setIcon(MineGlyphs::icon(MineGlyph::QrCode, s.ink, s.home.qrIconSize));
        m_qr->setIconSize(QSize(s.home.qrIconSize, s.home.qrIconSize));
        m_qr->setFixedSize(s.home.qrButtonSize, s.home.qrButtonSize);
        m_qr->setAutoRaise(true);
        connect(m_qr, &QToolButton::clicked, this, &MineCreatorHeader::qrRequested);
        row->addWidget(m_qr, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);

    column->addWidget(new MembershipProfileBadge(decoration, this), 0, Qt::AlignLeft);
    m_bio = new QLabel(bioText(content.identity.bio, content.creatorIntro), this);
    m_bio->setObjectName(QStringLiteral("mine-creator-bio"));
    m_bio->setWordWrap(true);
    m_bio->setTextFormat(Qt::PlainText);
    m_bio->setFont(s.home.bio.font);
    m_bio->setStyleSheet(QStringLiteral("color: %1;").arg(s.home.bio.color.name()));
    m_bio->setMaximumHeight(qCeil(s.home.bio.lineSpacing() * s.home.bioLines) + 2);
    column->addWidget(m_bio);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(0);
    stats->addWidget(stat(content.posts, QStringLiteral("作品"), this), 1);
    stats->addWidget(statDivider(this), 0, Qt::AlignVCenter);
    stats->addWidget(stat(content.followers, QStringLiteral("粉丝"), this), 1);
    stats->addWidget(statDivider(this), 0, Qt::AlignVCenter);
    stats->addWidget(stat(content.likes, QStringLiteral("获赞"), this), 1);
    column->addLayout(stats);
}
