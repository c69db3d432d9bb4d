/*
 * Builds a static page: a framed title bar, tied to the given navigation, above a notice with a
 * fixed text.
 */
#include "pages/messages/contact_friends_page.h"

#include "components/common/async_body_notice.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/page_navigation.h"

#include <QVBoxLayout>

ContactFriendsPage::ContactFriendsPage(PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("contact_friends_page"));
    NuvoScreenFrameOptions options;
    options.title = QStringLiteral("通讯录好友");
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, std::move(options));
    // The navigation is held by a QPointer, so the member reads as null once that object is
    // destroyed.
    frame->setNavigation(m_navigation);
    m_notice = new AsyncBodyNotice(false);
    m_notice->setMessage(kUnsupportedText);
    frame->setBody(m_notice);
}
