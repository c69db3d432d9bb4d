/*
 * Shows a fixed list of explanations, one card per topic, in a scrolling column of limited width.
 * The texts are local to the constructor and a helper turns each into a card, so a new topic needs
 * just another list entry. The page holds no settings and reads none. Its back action is supplied
 * from outside after construction and is looked up when the button is pressed.
 */
#include "pages/mine/notification_settings_help_page.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_style.h"
#include "components/mine/support_page_style.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kHelpMaxWidth = 560;
constexpr int kHelpIconSize = 20;

struct HelpSection {
    NuvoIconShape icon;
    QString title;
    QString body;
};

// Builds one card: an icon and a heading side by side, with the wrapped body text below. The card
// has no parent yet; the layout it is added to takes it over.
QWidget *notificationHelpSection(const HelpSection &section)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    const MineStyle &mine = MineStyle::standard();
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.smallGap + 2);
    auto *head = new QHBoxLayout;
    head->setSpacing(style.smallGap + 2);
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::icon(section.icon, mine.brand, kHelpIconSize).pixmap(kHelpIconSize, kHelpIconSize));
    auto *title = new NuvoLabel(section.title);
    title->setFont(style.panelTitle.font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(mine.ink)));
    head->addWidget(icon);
    // The stretch gives the heading the rest of the row, which keeps the icon at its own width on
    // the left.
    head->addWidget(title, 1);
    layout->addLayout(head);
    auto *body = new NuvoLabel(section.body);
    body->setWordWrap(true);
    body->setFont(style.faqAnswer.font);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    layout->addWidget(body);
    // The first margins put blockGap below the card, and the second ones pad its content by
    // cardInset on all four sides.
    return new MineSectionCard(MineSectionCardOptions { { inner }, QMargins(0, 0, 0, style.blockGap),
        QMargins(style.cardInset, style.cardInset, style.cardInset, style.cardInset), style.cardRadius, {} });
}

} // namespace

NotificationSettingsHelpPage::NotificationSettingsHelpPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notification-settings-help"));
    const SupportPageStyle &style = SupportPageStyle::standard();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(style.pageInset, style.pageInset, style.pageInset, style.pageInset);
    auto *column = new QWidget;
    // Keeps the lines readable on a wide window; below this width the column shrinks with the
    // page.
    column->setMaximumWidth(kHelpMaxWidth);
    auto *sections = new QVBoxLayout(column);
    sections->setContentsMargins(0, 0, 0, 0);
    // No spacing here, because each card already brings its own gap below. Adding some would widen
    // the distance between cards twice over.
    sections->setSpacing(0);
    const QList<HelpSection> list {
        { NuvoIconShape::Bell, QStringLiteral("应用内提示音"),
            QStringLiteral("前台收到新聊天消息、好友申请和群通知时播放提示音，当前聊天也会提醒。好友及群通知仍受各自开关控制，"
                           "历史记录刷新不会补响。此设置仅保存在本设备。") },
        { NuvoIconShape::Hourglass, QStringLiteral("免打扰与通知分类"),
            QStringLiteral("通知分类和免打扰设置随账号同步。群消息提醒关闭后，消息接收和未读数保留；好友与群通知、手机推送遵循免打扰设置。"
                           "站内通知与手机推送分别控制，请按需要设置。") },
        { NuvoIconShape::Gear, QStringLiteral("当前设备提醒"),
            QStringLiteral("应用在后台时由系统通知控制声音，退出程序后无法保证提醒。通知权限请在 Windows 设置的“系统 > 通知”中管理。") },
    };
    for (const HelpSection &section : list)
        sections->addWidget(notificationHelpSection(section));
    sections->addStretch(1);
    outer->addStretch(0);
    // The column has the one non-zero stretch, so it takes the width first, up to its maximum.
    // What is left goes to the two spacers and centres it: with 800 pixels between the insets, the
    // column gets 560 and each side 120. The top alignment keeps it from being centred vertically
    // when it is shorter than the page.
    outer->addWidget(column, 1, Qt::AlignTop);
    outer->addStretch(0);
    scroll->setWidget(content);
    // The scaffold's background is the page's.
    NuvoScreenFrame::showBackgroundThrough(scroll);

    m_scaffold = MineDetailScaffold::on(this,
        MineDetailScaffoldOptions { QStringLiteral("提醒说明"), scroll, nullptr, {}, nullptr, true, {} });
    // m_back is read at the press, so it may be set or replaced after construction. While it is
    // empty the press does nothing.
    m_scaffold->setBackAction([this] {
        if (m_back)
            m_back();
    });
}
