/*
 * Lays out a picture box, two lines of text and a remove button, and drives them all from one
 * content value. The constructor builds each widget once and ends by applying an empty content;
 * afterwards setContent alone changes what is shown. The card keeps no copy of the content and
 * starts no upload itself: taps leave as pickRequested and removeRequested, and whoever handles
 * them calls setContent with the new state.
 */
#include "components/messages/chat_group_avatar_card.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/group_invitee_picker_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QToolButton>

ChatGroupAvatarCard::ChatGroupAvatarCard(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    style.makeCard(this, name);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
    line->setSpacing(style.gap);
    auto *box = new QWidget(this);
    const QString boxName = name + QStringLiteral("_box");
    box->setObjectName(boxName);
    box->setFixedSize(64, 64);
    // A plain QWidget needs this attribute to paint the background its style sheet gives it.
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector names the box, so the background does not spread to the image, button and
    // spinner inside it.
    box->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(boxName, nuvoCssColor(style.avatarPlaceholder)));
    auto *stacked = new QGridLayout(box);
    stacked->setContentsMargins(0, 0, 0, 0);
    NuvoNetworkImageOptions imageOptions;
    imageOptions.fit = NuvoBoxFit::Cover;
    // Twice the 64 px the picture is shown at, which leaves detail for high-density screens.
    imageOptions.cacheWidth = 128;
    m_image = new NuvoNetworkImage(imageOptions, box);
    m_image->setFixedSize(64, 64);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 64, 64), 12, 12);
    // A border radius in the style sheet does not clip child widgets, so the picture is cut by its
    // own mask. Size 64 and radius 12 repeat the box's values and must change together with them.
    m_image->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    stacked->addWidget(m_image, 0, 0);
    m_pick = new QToolButton(box);
    m_pick->setObjectName(name + QStringLiteral("_pick"));
    m_pick->setAutoRaise(true);
    m_pick->setFixedSize(64, 64);
    m_pick->setIconSize(QSize(28, 28));
    m_pick->setCursor(Qt::PointingHandCursor);
    connect(m_pick, &QToolButton::clicked, this, &ChatGroupAvatarCard::pickRequested);
    // Image, button and spinner share cell 0, 0, and later siblings lie on top. The button must
    // therefore be created after the image to receive the taps over it.
    stacked->addWidget(m_pick, 0, 0);
    m_busy = new NuvoSpinner(24, 2.5, style.accent, box);
    stacked->addWidget(m_busy, 0, 0, Qt::AlignCenter);
    line->addWidget(box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = GroupInviteePickerStyle::label(style.cardTitle, name + QStringLiteral("_title"), this);
    texts->addWidget(m_title);
    m_note = GroupInviteePickerStyle::label(style.note, name + QStringLiteral("_note"), this);
    texts->addWidget(m_note);
    line->addLayout(texts, 1);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(name + QStringLiteral("_remove"));
    m_remove->setToolTip(QStringLiteral("移除群头像"));
    m_remove->setAutoRaise(true);
    m_remove->setIcon(NuvoIcons::icon(NuvoIconShape::Close, theme.colors().muted, 18));
    connect(m_remove, &QToolButton::clicked, this, &ChatGroupAvatarCard::removeRequested);
    line->addWidget(m_remove);
    // Gives the empty state at once: camera icon, no picture, no spinner, no remove button.
    setContent({});
}

void ChatGroupAvatarCard::setContent(const ChatGroupAvatarContent &content)
{
    const bool has = !content.url.isEmpty();
    const NuvoTheme theme = NuvoTheme::light();
    m_image->setVisible(has);
    // With an empty url the image is only hidden and keeps its last url, which is not seen until a
    // new one is set.
    if (has)
        m_image->setUrl(content.url);
    // The camera shows only when nothing else fills the box. With no url and an upload running,
    // the icon is empty and the spinner stands alone; with a url, the picture is visible through
    // the button.
    m_pick->setIcon(has || content.uploading ? QIcon() : NuvoIcons::icon(NuvoIconShape::Camera, theme.colors().muted, 28));
    m_pick->setEnabled(!content.uploading && !content.creating);
    m_pick->setAccessibleName(has ? QStringLiteral("更换群头像") : QStringLiteral("设置群头像"));
    m_pick->setToolTip(nuvoPlainToolTip(m_pick->accessibleName()));
    m_busy->setVisible(content.uploading);
    m_title->setText(has ? QStringLiteral("群头像已上传") : QStringLiteral("设置群头像（可选）"));
    m_note->setText(content.uploading ? QStringLiteral("正在上传…") : QStringLiteral("点击头像从相册选择"));
    m_remove->setVisible(has && !content.uploading);
}
