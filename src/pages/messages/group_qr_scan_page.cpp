/*
 * Puts one centred sentence in a frame without a bar, and keeps a flag that says whether the
 * application is active, read once at construction and then updated by the application's own
 * signal.
 */
#include "pages/messages/group_qr_scan_page.h"

#include "components/chat/groups_page_style.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "routes/app_router.h"

#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

GroupQrScanPage::GroupQrScanPage(QWidget *parent)
    : QWidget(parent)
{
    const GroupsPageStyle &s = GroupsPageStyle::standard();
    setObjectName(QStringLiteral("group-qr-scan-page"));
    NuvoScreenFrameOptions options;
    options.bar = NuvoScreenFrameOptions::Bar::none;
    options.background = s.header;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, std::move(options));
    // The margins a plain layout of the page had.
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    auto *text = new NuvoLabel(kUnsupported, body);
    text->setObjectName(QStringLiteral("group-qr-scan-unsupported"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(s.scanText.font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(s.scanText.color.name()));
    layout->addWidget(text, 1);
    frame->setBody(body);
    // The signal reports changes only, so the state at construction has to be read here; a page
    // built while the application is inactive starts with false instead of the header's default of
    // true.
    m_foreground = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &GroupQrScanPage::applicationStateChanged);
}

void GroupQrScanPage::registerPages(AppRouter &router, ProviderContainer &)
{
    router.registerPage(QStringLiteral("/messages/scan"),
        [](const RouteState &) -> QWidget * { return new GroupQrScanPage; });
}

// Only ApplicationActive counts as foreground; inactive, hidden and suspended give false.
void GroupQrScanPage::applicationStateChanged(Qt::ApplicationState state)
{
    // A scanner page would start its camera on the way back and stop it when hidden; this device has none.
    m_foreground = state == Qt::ApplicationActive;
}
