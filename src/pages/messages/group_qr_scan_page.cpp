#include "pages/messages/group_qr_scan_page.h"

#include "components/chat/groups_page_style.h"
#include "components/common/nuvo_label.h"
#include "routes/app_router.h"

#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

GroupQrScanPage::GroupQrScanPage(QWidget *parent)
    : QWidget(parent)
{
    const GroupsPageStyle &s = GroupsPageStyle::standard();
    setObjectName(QStringLiteral("group-qr-scan-page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, s.header);
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    auto *text = new NuvoLabel(kUnsupported, this);
    text->setObjectName(QStringLiteral("group-qr-scan-unsupported"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(s.scanText.font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(s.scanText.color.name()));
    layout->addWidget(text, 1);
    m_foreground = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &GroupQrScanPage::applicationStateChanged);
}

void GroupQrScanPage::registerPages(AppRouter &router, ProviderContainer &)
{
    router.registerPage(QStringLiteral("/messages/scan"),
        [](const RouteState &) -> QWidget * { return new GroupQrScanPage; });
}

void GroupQrScanPage::applicationStateChanged(Qt::ApplicationState state)
{
    // A scanner page would start its camera on the way back and stop it when hidden; this device has none.
    m_foreground = state == Qt::ApplicationActive;
}
