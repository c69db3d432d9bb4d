/*
 * Assembles the profile identity for the mine tab from ready content. It builds the decorated
 * avatar and the nickname label, hands them with the ID and bio to a MineIdentityBlock, and from
 * then on acts as a thin front: the block's signals are relayed and its bio and QR widgets are
 * exposed through accessors.
 */
#include "components/mine/mine_profile_header.h"

#include "components/common/nuvo_elided_label.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/mine/mine_avatar.h"
#include "components/mine/mine_identity_block.h"
#include "components/mine/mine_style.h"
#include "utils/text.h"

#include <QVBoxLayout>

QString MineProfileHeader::bioText(const std::optional<QString> &bio)
{
    // Trimming serves the test alone: a bio with text is returned as written, outer spaces
    // included, while one of spaces gives the prompt.
    return bio && !Text::trim(*bio).isEmpty() ? *bio : QStringLiteral("去编辑个人资料，介绍一下你自己吧");
}

MineProfileHeader::MineProfileHeader(
    MineHeaderContent content, std::shared_ptr<MembershipDecorationState> decoration, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-profile-header"));
    auto *avatar = new MineAvatar(content.avatarUrl.value_or(QString()), s.home.avatarSize,
        QStringLiteral("mine-profile-avatar"));
    m_nickname = new NuvoElidedLabel;
    m_nickname->setObjectName(QStringLiteral("mine-profile-nickname"));
    m_nickname->setFont(s.home.nickname.font);
    m_nickname->setStyleSheet(QStringLiteral("color: %1;").arg(s.home.nickname.color.name()));
    m_nickname->setFullText(content.nickname);

    MineIdentityBlockContent identity;
    // The decoration state is shared by the avatar frame and the identity block. It is passed as a
    // copy here and moved below, so this line must stay ahead of the move, or the frame would get
    // a null pointer.
    identity.avatar = new MembershipAvatarDecoration(decoration, s.home.avatarSize, avatar, nullptr, true);
    identity.lines = { { m_nickname, Qt::Alignment() } };
    identity.coboId = content.coboId;
    identity.bio = bioText(content.bio);
    identity.keyPrefix = QStringLiteral("mine-profile");
    m_identity = new MineIdentityBlock(std::move(identity), std::move(decoration), this);
    connect(m_identity, &MineIdentityBlock::copyRequested, this, &MineProfileHeader::copyRequested);
    connect(m_identity, &MineIdentityBlock::qrRequested, this, &MineProfileHeader::qrRequested);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_identity);
}

QLabel *MineProfileHeader::bio() const
{
    return m_identity->bio();
}

QToolButton *MineProfileHeader::qrButton() const
{
    return m_identity->qrButton();
}
