/*
 * Assembles the creator's identity from prepared content: a clickable avatar, a name row and a
 * level pill go into a shared identity block, and a row of three statistics goes below it. The
 * content is read once in the constructor, so new data needs a new header. Clicks leave as
 * signals: the avatar's click and the block's copy and QR requests are passed straight on. The
 * accessors for the QR button and the bio ask the block, which exists from construction on.
 */
#include "components/mine/mine_creator_header.h"

#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/mine/mine_avatar.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_identity_block.h"
#include "components/mine/mine_style.h"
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

// Builds a label in the home pill style. The parent may be null when another widget will adopt the
// label, as with the level pill.
QLabel *pill(const QString &text, QWidget *parent)
{
    const MineStyle &s = MineStyle::standard();
    auto *label = new NuvoLabel(text, parent);
    label->setFont(s.home.pill.font);
    // A tenth of full opacity: int(255 * 0.1) is 25, so the brand colour tints whatever lies
    // behind.
    const QColor tint = QColor(s.brand.red(), s.brand.green(), s.brand.blue(), int(255 * 0.1));
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: %4px %5px;")
                             .arg(s.home.pill.color.name(), tint.name(QColor::HexArgb))
                             .arg(s.home.pillRadius)
                             .arg(s.home.pillPadding.top())
                             .arg(s.home.pillPadding.left()));
    return label;
}

// Stacks a count over its name in a box of fixed height. The name also ends the count's object
// name, as in "mine-creator-stat-粉丝", so renaming a statistic changes how its value is looked up.
QWidget *stat(const QString &count, const QString &name, QWidget *parent)
{
    const MineStyle &s = MineStyle::standard();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *value = new NuvoLabel(count, box);
    value->setObjectName(QStringLiteral("mine-creator-stat-") + name);
    value->setFont(s.home.statCount.font);
    value->setAlignment(Qt::AlignCenter);
    auto *label = new NuvoLabel(name, box);
    label->setFont(s.home.statLabel.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(s.home.statLabel.color.name()));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(value);
    column->addWidget(label);
    box->setFixedHeight(s.home.statHeight);
    return box;
}

// A one pixel wide line of fixed height, so the row's spare width goes to the statistics beside
// it.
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
        // The mark covers a corner of the avatar; without this a click there would not reach the
        // avatar button.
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
        // The surface-coloured disc comes first and the glyph is drawn one pixel smaller on each
        // side, which leaves a thin rim separating the mark from the picture.
        painter.setBrush(s.surface);
        painter.drawEllipse(QRectF(rect()));
        MineGlyphs::paint(painter, MineGlyph::Verified, QRectF(rect()).adjusted(1, 1, -1, -1), s.brand);
    }
};

} // namespace

// Trimming is used just for the test, and the chosen text is returned with its own spacing. A bio
// of three spaces counts as missing and gives way to the intro, while " hi " is returned as it is.
QString MineCreatorHeader::bioText(const std::optional<QString> &bio, const std::optional<QString> &intro)
{
    if (bio && !Text::trim(*bio).isEmpty())
        return *bio;
    if (intro && !Text::trim(*intro).isEmpty())
        return *intro;
    return QStringLiteral("分享你的创作与生活");
}

MineCreatorHeader::MineCreatorHeader(
    MineCreatorHeaderContent content, std::shared_ptr<MembershipDecorationState> decoration, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-creator-header"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.home.identityLineGap * 2);

    // A tool button serves as the container, so the avatar gets clicks, keyboard focus and an
    // accessible name from Qt. Its picture comes from the child widgets laid out inside it, not
    // from an icon.
    auto *avatarButton = new QToolButton;
    avatarButton->setObjectName(QStringLiteral("mine-creator-avatar-homepage"));
    avatarButton->setAccessibleName(QStringLiteral("进入创作者主页"));
    avatarButton->setToolTip(QStringLiteral("进入创作者主页"));
    avatarButton->setAutoRaise(true);
    avatarButton->setCursor(Qt::PointingHandCursor);
    avatarButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    auto *avatar = new MineAvatar(content.identity.avatarUrl.value_or(QString()), s.home.avatarSize,
        QStringLiteral("mine-profile-avatar"));
    // The picture and its frame let mouse events through; otherwise they would lie over the button
    // and keep clicks from it.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The shared state is copied here and moved into the identity block further down, so this use
    // has to stay before that move.
    auto *decorated = new MembershipAvatarDecoration(decoration, s.home.avatarSize, avatar, new VerifiedMark, true, avatarButton);
    decorated->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *buttonLayout = new QHBoxLayout(avatarButton);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(decorated);
    // A tool button computes its own size hint from icon and text, not from a layout inside it, so
    // the size is set by hand. Width and height are each the larger of the decoration's hint and
    // the avatar size, which also covers an invalid hint of -1.
    avatarButton->setFixedSize(decorated->sizeHint().expandedTo(QSize(s.home.avatarSize, s.home.avatarSize)));
    connect(avatarButton, &QToolButton::clicked, this, &MineCreatorHeader::homepageRequested);
    m_avatarButton = avatarButton;

    auto *nameRow = new QWidget;
    auto *nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(s.home.identityLineGap * 2);
    auto *nickname = new NuvoElidedLabel(nameRow);
    nickname->setObjectName(QStringLiteral("mine-creator-nickname"));
    nickname->setFont(s.home.nickname.font);
    nickname->setFullText(content.identity.nickname);
    // The pill follows the name; the name gives way (with an ellipsis) only when the row is short.
    nickname->setMaximumWidth(QFontMetrics(s.home.nickname.font).horizontalAdvance(content.identity.nickname) + 2);
    nameLine->addWidget(nickname, 1);
    nameLine->addWidget(pill(QStringLiteral("认证UP主"), nameRow));
    nameLine->addStretch(0);
    auto *level = pill(QStringLiteral("UP主等级: ") + content.levelLabel, nullptr);
    level->setObjectName(QStringLiteral("mine-creator-level"));

    // The avatar button, the name row and the level pill were created without a parent, and the
    // block receives them here as its content.
    MineIdentityBlockContent identity;
    identity.avatar = avatarButton;
    identity.lines = { { nameRow, Qt::Alignment() }, { level, Qt::AlignLeft } };
    identity.coboId = content.identity.coboId;
    identity.bio = bioText(content.identity.bio, content.creatorIntro);
    identity.keyPrefix = QStringLiteral("mine-creator");
    // Both the block's content and the decoration state are moved from here on, so neither may be
    // read below.
    m_identity = new MineIdentityBlock(std::move(identity), std::move(decoration), this);
    connect(m_identity, &MineIdentityBlock::copyRequested, this, &MineCreatorHeader::copyRequested);
    connect(m_identity, &MineIdentityBlock::qrRequested, this, &MineCreatorHeader::qrRequested);
    column->addWidget(m_identity);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(0);
    // Equal stretch factors give the three statistics equal shares of the width, whatever the
    // length of their counts; the dividers have factor 0.
    stats->addWidget(stat(content.posts, QStringLiteral("作品"), this), 1);
    stats->addWidget(statDivider(this), 0, Qt::AlignVCenter);
    stats->addWidget(stat(content.followers, QStringLiteral("粉丝"), this), 1);
    stats->addWidget(statDivider(this), 0, Qt::AlignVCenter);
    stats->addWidget(stat(content.likes, QStringLiteral("获赞"), this), 1);
    column->addLayout(stats);
}

QToolButton *MineCreatorHeader::qrButton() const
{
    return m_identity->qrButton();
}

QLabel *MineCreatorHeader::bio() const
{
    return m_identity->bio();
}
