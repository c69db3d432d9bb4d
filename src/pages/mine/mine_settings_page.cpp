/*
 * Lays out a scrolling menu in two sections and puts it in a scaffold with a title and a back
 * action. Each entry carries its own path, and a tap hands that path to one shared method that
 * starts a guarded push. The page navigation is held weakly and checked at each use, so a tap or a
 * back press after it is gone does not reach a dead object.
 */
#include "pages/mine/mine_settings_page.h"

#include "async/fire_and_forget.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_menu_section.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"

#include <QScrollArea>
#include <QVBoxLayout>

MineSettingsPage::MineSettingsPage(QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
{
    const MineStyle &style = MineStyle::standard();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(style.account.rowInset, style.account.rowInset, style.account.rowInset, style.account.rowInset);
    layout->setSpacing(style.account.rowGap);
    // Each item gets its path as an owned QString copied into the tap handler, which runs long
    // after this lambda and the constructor have returned.
    const auto item = [this](const char16_t *title, const char *location, const char *key) {
        const QString path = QString::fromLatin1(location);
        return MineMenuItem { QString::fromUtf16(title), {}, [this, path] { open(path); }, QString::fromLatin1(key) };
    };
    layout->addWidget(new MineMenuSection({ item(u"账号与安全", "/mine/security", "mine-settings-security"),
        item(u"通知与推送", "/mine/notifications", "mine-settings-notifications") }));
    layout->addWidget(new MineMenuSection({ item(u"用户帮助与反馈", "/mine/help", "mine-settings-help"),
        item(u"关于", "/mine/about", "mine-settings-about") }));
    // Takes the spare height when the window is taller than the menu, so the sections stay
    // together at the top.
    layout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidget(column);
    // Lets the column follow the width of the viewport instead of keeping its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("设置");
    options.body = scroll;
    options.key = QStringLiteral("mine-settings-page");
    m_scaffold = MineDetailScaffold::on(this, std::move(options));
    m_scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
}

void MineSettingsPage::open(const QString &location) const
{
    // The navigator is looked up at the moment of the tap, and is null if the navigation is gone.
    // Nothing waits for the push to end.
    fireAndForget(GuardedNavigation::pushGuarded(m_navigation ? m_navigation->navigatorOf(this) : nullptr, location));
}
