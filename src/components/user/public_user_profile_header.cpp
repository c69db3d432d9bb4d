/*
 * Composes the head of a public profile in its constructor: the avatar beside name, badge, bio and
 * tags, with the action buttons below. Everything is built on an inner widget, which is finally
 * wrapped in a membership surface that fills the header. The same decoration state is passed to
 * the avatar frame, the badge and the surface. Afterwards the header only emits messageRequested
 * on a click and reports the tags and bio it shows.
 */
#include "components/user/public_user_profile_header.h"

#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_profile_badge.h"
#include "components/membership/membership_profile_surface.h"
#include "components/user/public_user_profile_avatar.h"
#include "components/user/public_user_profile_style.h"
#include "constants/theme/nuvo_css.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the style sheet for one of two looks: filled with the accent colour for the main action,
// or transparent with a border for the relationship mark.
QString publicProfileButtonSheet(bool filled)
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    if (filled) {
        // Each arg() call fills the lowest-numbered markers still open: the two colours take %1
        // and %2, the radius %3, and the last pair %4 and %5. Changing the order of the calls
        // would put values in the wrong places.
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; %4 }"
                              "QPushButton:disabled { background: %5; }")
            .arg(nuvoCssColor(s.accent), nuvoCssColor(s.onAccent))
            .arg(s.buttonRadius)
            .arg(s.button.styleSheet().replace(nuvoCssColor(s.button.color), nuvoCssColor(s.onAccent)),
                nuvoCssColor(nuvoWithAlpha(s.accent, 0.3)));
    }
    // The markers are not in reading order: the border takes its width from %3 and its colour from
    // %2, matching the order of the arg() calls below.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: %3px solid %2; border-radius: %4px; %5 }")
        .arg(nuvoCssColor(s.muted), nuvoCssColor(s.divider))
        .arg(s.borderWidth)
        .arg(s.buttonRadius)
        .arg(s.button.styleSheet().replace(nuvoCssColor(s.button.color), nuvoCssColor(s.muted)));
}

} // namespace

PublicUserProfileHeader::PublicUserProfileHeader(
    std::shared_ptr<MembershipDecorationState> decoration, PublicUserProfileHeaderContent content, QWidget *parent)
    : QWidget(parent)
    , m_decoration(std::move(decoration))
    , m_content(std::move(content))
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    // Refers to the member, because the content parameter has already been moved from.
    const PublicUserProfile &profile = m_content.profile;
    setObjectName(QStringLiteral("public-profile-header"));

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(s.pagePadding, s.pagePadding, s.pagePadding, s.pagePadding);
    column->setSpacing(s.sectionGap);

    auto *top = new QHBoxLayout;
    top->setSpacing(s.headerGap);
    QWidget *picture = new PublicUserProfileAvatar(profile.avatarUrl, m_content.displayName);
    // Only a non-blank address is wrapped in the preview; otherwise the avatar stays bare and
    // shows its glyph.
    if (!Text::trim(profile.avatarUrl).isEmpty())
        picture = new NuvoImagePreview(picture, profile.avatarUrl);
    top->addWidget(new MembershipAvatarDecoration(m_decoration, s.avatarSize, picture, nullptr, true), 0, Qt::AlignTop);

    auto *facts = new QVBoxLayout;
    facts->setSpacing(s.lineGap);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(s.lineGap);
    auto *name = new NuvoElidedLabel;
    name->setObjectName(QStringLiteral("public-profile-name"));
    name->setFont(s.name.font);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.name.color)));
    name->setFullText(m_content.displayName);
    // As wide as the name needs, so the badge follows it; narrower rows elide it.
    name->setMaximumWidth(QFontMetrics(s.name.font).horizontalAdvance(m_content.displayName) + s.lineGap);
    // The name and the trailing stretch have equal factors, but the name stops at its maximum
    // width, so spare room ends up after the badge.
    nameRow->addWidget(name, 1);
    nameRow->addWidget(new MembershipProfileBadge(m_decoration), 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    facts->addLayout(nameRow);

    auto *bioLabel = new NuvoLabel;
    m_bio = bioLabel;
    m_bio->setObjectName(QStringLiteral("public-profile-bio"));
    m_bio->setWordWrap(true);
    m_bio->setFont(s.bio.font);
    m_bio->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.bio.color)));
    // Only a completely empty bio is replaced by the stock sentence; the tooltip then shows that
    // sentence too.
    const QString bio = profile.bio.isEmpty() ? QStringLiteral("这个人还没有填写个人简介") : profile.bio;
    // At most two lines, the second cut with an ellipsis where the bio goes on.
    bioLabel->setMaximumLines(2);
    m_bio->setText(bio);
    // Holds the whole text, since the label may cut it after two lines.
    m_bio->setToolTip(nuvoPlainToolTip(bio));
    facts->addWidget(m_bio);

    if (!profile.tags.isEmpty()) {
        auto *tags = new NuvoFlowRow(s.tagGap);
        tags->setObjectName(QStringLiteral("public-profile-tags"));
        // mid() copes with a list shorter than the limit by returning all of it; tags beyond the
        // limit get no chip.
        for (const QString &text : profile.tags.mid(0, s.maxTags)) {
            auto *chip = new NuvoLabel(text);
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: %4px %5px; %6 }")
                                    .arg(nuvoCssColor(s.chip), nuvoCssColor(s.tag.color))
                                    .arg(s.tagRadius)
                                    .arg(s.tagPaddingY)
                                    .arg(s.tagPaddingX)
                                    .arg(s.tag.styleSheet()));
            // Kept in display order for shownTags().
            m_tags.append(chip);
            tags->addItem(chip);
        }
        facts->addWidget(tags);
    }
    // Takes up spare height, so the texts stay at the top beside the avatar.
    facts->addStretch(1);
    top->addLayout(facts, 1);
    column->addLayout(top);

    const QString &state = profile.relationship.state;
    // One's own profile gets neither the message button nor the mark.
    if (!profile.relationship.isSelf()) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(s.headerGap);
        m_message = new QPushButton(NuvoIcons::icon(NuvoIconShape::ChatBubble, s.onAccent, s.buttonIcon), QStringLiteral("发消息"));
        m_message->setObjectName(QStringLiteral("public-profile-message"));
        m_message->setFixedHeight(s.buttonHeight);
        m_message->setCursor(Qt::PointingHandCursor);
        m_message->setStyleSheet(publicProfileButtonSheet(true));
        // Copied so that the click handler holds its own value and does not depend on the profile
        // reference.
        const std::optional<QString> imUserId = profile.directChat.imUserId;
        // Both are required: permission to start a chat, and an id to start it with. If either is
        // missing, the button stays visible but disabled.
        m_message->setEnabled(profile.directChat.canStart && imUserId.has_value());
        connect(m_message, &QPushButton::clicked, this, [this, imUserId] {
            if (imUserId)
                Q_EMIT messageRequested(*imUserId);
        });
        buttons->addWidget(m_message, 1);
        // Friends and people sharing a group get a mark beside the message button, each taking
        // half of the row. For any other state the message button fills the row alone.
        const bool isFriend = state == QStringLiteral("friend");
        if (isFriend || state == QStringLiteral("shared_group")) {
            m_mark = new QPushButton(NuvoIcons::icon(isFriend ? NuvoIconShape::Person : NuvoIconShape::People, s.muted, s.buttonIcon),
                isFriend ? QStringLiteral("已是好友") : QStringLiteral("共同群聊"));
            m_mark->setObjectName(QStringLiteral("public-profile-relationship"));
            m_mark->setFixedHeight(s.buttonHeight);
            // The mark only states the relationship, so it takes no clicks; its sheet has no
            // disabled rule of its own.
            m_mark->setEnabled(false);
            m_mark->setStyleSheet(publicProfileButtonSheet(false));
            buttons->addWidget(m_mark, 1);
        }
        column->addLayout(buttons);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new MembershipProfileSurface(m_decoration, inner));
}

PublicUserProfileHeader::~PublicUserProfileHeader() = default;

// Reads the texts back from the chips, so the result holds the tags left after the limit, and is
// empty for a profile without tags.
QStringList PublicUserProfileHeader::shownTags() const
{
    QStringList tags;
    for (const QLabel *chip : m_tags)
        tags.append(chip->text());
    return tags;
}

QString PublicUserProfileHeader::shownBio() const
{
    // The constructor creates the bio label for every profile, so it is set here even when the bio
    // was empty.
    return m_bio->text();
}
