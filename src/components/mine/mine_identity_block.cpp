/*
 * Lays out the identity part of a mine header from content the caller prepares. The constructor
 * takes the given avatar and lines as children and adds the ID line, QR button, member badge and
 * bio. Copy and QR taps are only passed on as signals, so the header decides what they do.
 */
#include "components/mine/mine_identity_block.h"

#include "components/common/nuvo_label.h"
#include "components/membership/membership_profile_badge.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_identity_line.h"
#include "components/mine/mine_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

MineIdentityBlock::MineIdentityBlock(
    MineIdentityBlockContent content, std::shared_ptr<MembershipDecorationState> decoration, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.home.identityLineGap * 2);

    auto *row = new QHBoxLayout;
    row->setSpacing(s.home.headerGap);
    // The avatar must not be null; from here on this block owns it.
    content.avatar->setParent(this);
    row->addWidget(content.avatar);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(s.home.identityLineGap);
    // Together with the stretch after the lines, this centres them vertically beside the avatar.
    identity->addStretch();
    for (const auto &[line, alignment] : content.lines) {
        // Each line changes its parent to this block, so a caller must not reuse or delete it
        // elsewhere.
        line->setParent(this);
        identity->addWidget(line, 0, alignment);
    }
    if (!content.coboId.isEmpty()) {
        auto *line = new MineIdentityLine(content.coboId, content.keyPrefix + QStringLiteral("-cobo-id"), this);
        connect(line, &MineIdentityLine::copyRequested, this, &MineIdentityBlock::copyRequested);
        identity->addWidget(line);
    }
    identity->addStretch();
    // The stretch takes the spare width and so pushes the QR button to the row's end.
    row->addLayout(identity, 1);
    if (!content.coboId.isEmpty()) {
        m_qr = new QToolButton(this);
        m_qr->setObjectName(content.keyPrefix + QStringLiteral("-qr-entry"));
        m_qr->setToolTip(QStringLiteral("我的二维码"));
        m_qr->setAccessibleName(QStringLiteral("我的二维码"));
        m_qr->setIcon(MineGlyphs::icon(MineGlyph::QrCode, s.ink, s.home.qrIconSize));
        m_qr->setIconSize(QSize(s.home.qrIconSize, s.home.qrIconSize));
        m_qr->setFixedSize(s.home.qrButtonSize, s.home.qrButtonSize);
        m_qr->setAutoRaise(true);
        m_qr->setCursor(Qt::PointingHandCursor);
        connect(m_qr, &QToolButton::clicked, this, &MineIdentityBlock::qrRequested);
        row->addWidget(m_qr, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);

    // The decoration is moved away here, so code added below cannot use it.
    column->addWidget(new MembershipProfileBadge(std::move(decoration), this), 0, Qt::AlignLeft);
    auto *bio = new NuvoLabel(content.bio, this);
    m_bio = bio;
    m_bio->setObjectName(content.keyPrefix + QStringLiteral("-bio"));
    m_bio->setWordWrap(true);
    // Plain text shows any markup in a bio as typed instead of rendering it.
    m_bio->setTextFormat(Qt::PlainText);
    m_bio->setFont(s.home.bio.font);
    m_bio->setStyleSheet(QStringLiteral("color: %1;").arg(s.home.bio.color.name()));
    // Set through the local pointer, as m_bio is a plain QLabel.
    bio->setMaximumLines(s.home.bioLines);
    column->addWidget(m_bio);
}
