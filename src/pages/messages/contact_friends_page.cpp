#include "pages/messages/contact_friends_page.h"

#include "components/common/async_body_notice.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"

#include <QVBoxLayout>

ContactFriendsPage::ContactFriendsPage(QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("contact_friends_page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    const NuvoTheme theme = NuvoTheme::light();
    palette.setColor(QPalette::Window, theme.colors().background);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new NuvoSecondaryAppBar(QStringLiteral("通讯录好友"));
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        if (m_router)
            m_router->pop();
    });
    column->addWidget(bar);
    m_notice = new AsyncBodyNotice(false);
    m_notice->setMessage(kUnsupportedText);
    column->addWidget(m_notice, 1);
}
