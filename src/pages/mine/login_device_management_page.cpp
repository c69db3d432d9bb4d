/*
 * Builds a fixed page in its constructor: two captioned sections, one band for the current device
 * and one saying there are no others, stacked in a column that becomes the body of a detail
 * scaffold. The texts are constants and the sizes and colours come from MineStyle, so nothing is
 * refreshed later. The only behaviour is the back action, which asks the navigation to leave this
 * page.
 */
#include "pages/mine/login_device_management_page.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_detail_scaffold.h"
#include "constants/theme/nuvo_css.h"
#include "utils/page_navigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The font goes through setFont and the style sheet carries only the colour, so the two don't
// compete. The label has no parent until a layout adopts it.
QLabel *deviceText(const QString &value, const NuvoTextStyle &style, const QColor &color)
{
    auto *label = new NuvoLabel(value);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color)));
    return label;
}

// Wraps content in a full-width strip with a bottom hairline. The key serves as both object name
// and style selector, so it must be unique on the page and valid as a style sheet id.
QWidget *deviceBand(QWidget *content, int height, const QString &key)
{
    const MineStyle &style = MineStyle::standard();
    auto *surface = new QWidget;
    surface->setObjectName(key);
    // Makes a plain QWidget paint the background and border from its style sheet.
    surface->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border on the strip itself; without it the labels inside would
    // inherit the rule and draw their own lines.
    surface->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                               .arg(key, nuvoCssColor(style.surface), nuvoCssColor(style.hairline)));
    // A minimum, not a fixed height, so taller text can still stretch the strip.
    surface->setMinimumHeight(height);
    auto *layout = new QHBoxLayout(surface);
    layout->setContentsMargins(style.account.rowInset, 0, style.account.rowInset, 0);
    layout->addWidget(content);
    return surface;
}

QWidget *deviceSectionLabel(const QString &caption)
{
    const MineStyle &style = MineStyle::standard();
    auto *label = deviceText(caption, style.account.sectionLabel, style.muted);
    // The same inset as in deviceBand, so captions line up with the content of the strips.
    label->setContentsMargins(style.account.rowInset, 0, style.account.rowInset, 0);
    label->setFixedHeight(style.account.sectionLabelHeight);
    return label;
}

} // namespace

LoginDeviceManagementPage::LoginDeviceManagementPage(QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
{
    const MineStyle &style = MineStyle::standard();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("login-device-page-background"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(deviceSectionLabel(QStringLiteral("当前设备")));

    auto *device = new QWidget;
    auto *deviceRow = new QHBoxLayout(device);
    deviceRow->setContentsMargins(0, 0, 0, 0);
    deviceRow->setSpacing(style.account.rowGap);
    auto *icon = new NuvoLabel;
    // The glyph takes half the side of its tile, in whole pixels: a tile of 40 gets an icon of 20,
    // centred with 10 of ground on each side.
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::AccountBox, style.ink, style.account.blockedAvatarSize / 2)
                        .pixmap(style.account.blockedAvatarSize / 2));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(style.account.blockedAvatarSize, style.account.blockedAvatarSize);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(nuvoCssColor(style.account.avatarGround))
                            .arg(style.account.selectionRadius));
    deviceRow->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->addWidget(deviceText(QStringLiteral("当前 Windows 设备"), style.account.rowTitle, style.ink));
    texts->addWidget(deviceText(QStringLiteral("Windows · 当前在线"), style.account.caption, style.muted));
    // The stretch gives the texts all spare width and so pushes the online mark to the right edge.
    deviceRow->addLayout(texts, 1);
    deviceRow->addWidget(deviceText(QStringLiteral("● 在线"), style.account.caption, style.brand));
    layout->addWidget(deviceBand(device, style.account.deviceRowHeight, QStringLiteral("login-device-current")));

    layout->addWidget(deviceSectionLabel(QStringLiteral("其他登录设备")));
    auto *empty = deviceText(QStringLiteral("暂无其他登录设备"), style.account.caption, style.muted);
    layout->addWidget(deviceBand(empty, style.account.deviceRowHeight, QStringLiteral("login-device-empty")));
    // Takes the leftover height; otherwise the strips, having only minimum heights, would be
    // spread over the page.
    layout->addStretch();

    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("登录设备管理");
    options.body = page;
    auto *scaffold = MineDetailScaffold::on(this, std::move(options));
    scaffold->setBackAction([this] {
        // Checked on each press, as the navigation may be destroyed while the page still exists;
        // the press then has no effect.
        if (m_navigation)
            m_navigation->leave(this);
    });
}
