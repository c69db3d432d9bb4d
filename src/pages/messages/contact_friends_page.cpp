#include "pages/messages/contact_friends_page.h"

#include "components/common/async_body_notice.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"

#include <QVBoxLayout>

ContactFriendsPage::ContactFriendsPage(QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("contact_friends_page"));
    NuvoScreenFrameOptions options;
    options.title = QStringLiteral("通讯录好友");
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, std::move(options));
    NuvoSecondaryAppBar *bar = frame->appBar();
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        if (m_router)
            m_router->pop();
    });
    m_notice = new AsyncBodyNotice(false);
    m_notice->setMessage(kUnsupportedText);
    frame->setBody(m_notice);
}
