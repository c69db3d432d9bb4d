#include "components/mine/mine_profile_header.h"

#include "components/common/nuvo_elided_label.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_profile_badge.h"
#include "components/mine/mine_avatar.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_identity_line.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QtMath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *makeQrButton(QWidget *parent, const QString &key)
{
    const MineStyle &s = MineStyle::standard();
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setToolTip(QStringLiteral("我的二维码"));
    button->setAccessibleName(QStringLiteral("我的二维码"));
    button->setIcon(MineGlyphs::icon(MineGlyph::QrCode, s.ink, s.home.qrIconSize));
    button->setIconSize(QSize(s.home.qrIconSize, s.home.qrIconSize));
    button->setFixedSize(s.home.qrButtonSize, s.home.qrButtonSize);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QString MineProfileHeader::bioText(const std::optional<QString> &bio)
{
    return bio && !Text::trim(*bio).isEmpty() ? *bio : QStringLiteral("去编辑个人资料，介绍一下你自己吧");
}

MineProfileHeader::MineProfileHeader(
    MineHeaderContent content, std::shared_ptr<MembershipDecorationViewModel> decoration, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-profile-header"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.home.identityLineGap * 2);

    auto *row = new QHBoxLayout;
    row->setSpacing(s.home.headerGap);
    auto *avatar = new MineAvatar(content.avatarUrl.value_or(QString()), s.home.avatarSize,
        QStringLiteral("mine-profile-avatar"));
    row->addWidget(new MembershipAvatarDecoration(decoration, s.home.avatarSize, avatar, nullptr, true, this));

    auto *identity = new QVBoxLayout;
    identity->setSpacing(s.home.identityLineGap);
    identity->addStretch();
    m_nickname = new NuvoElidedLabel(this);
    m_nickname->setObjectName(QStringLiteral("mine-profile-nickname"));
    m_nickname->setFont(s.home.nickname.font);
    m_nickname->setStyleSheet(QStringLiteral("color: %1;").arg(s.home.nickname.color.name()));
    m_nickname->setFullText(content.nickname);
    identity->addWidget(m_nickname);
    if (!content.coboId.isEmpty()) {
        auto *line = new MineIdentityLine(content.coboId, QStringLiteral("mine-profile-cobo-id"), this);
        connect(line, &MineIdentityLine::copyRequested, this, &MineProfileHeader::copyRequested);
        identity->addWidget(line);
    }
    identity->addStretch();
    row->addLayout(identity, 1);
    if (!content.coboId.isEmpty()) {
        m_qr = makeQrButton(this, QStringLiteral("mine-profile-qr-entry"));
        connect(m_qr, &QToolButton::clicked, this, &MineProfileHeader::qrRequested);
        row->addWidget(m_qr, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);

    column->addWidget(new MembershipProfileBadge(decoration, this), 0, Qt::AlignLeft);
    m_bio = new QLabel(bioText(content.bio), this);
    m_bio->setObjectName(QStringLiteral("mine-profile-bio"));
    m_bio->setWordWrap(true);
    m_bio->setTextFormat(Qt::PlainText);
    m_bio->setFont(s.home.bio.font);
    m_bio->setStyleSheet(QStringLiteral("color: %1;").arg(s.home.bio.color.name()));
    m_bio->setMaximumHeight(qCeil(s.home.bio.lineSpacing() * s.home.bioLines) + 2);
    column->addWidget(m_bio);
}
