/*
 * Shows a bare window with a spinner page, then swaps that page for whatever the start hands over.
 * open() returns as soon as the window is shown, and the start runs in a later turn. setContent()
 * and showFailure() both go through the window's own layout, so the window passed to them must
 * have one, as the window from open() does.
 */
#include "main/first_window.h"

#include "components/startup/session_startup_gate_style.h"
#include "components/startup/startup_gate_page.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/desktop/first_frame.h"
#include "utils/startup_record.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace FirstWindow {

std::unique_ptr<QWidget> open(std::function<void(QWidget *window)> start)
{
    // What the start builds until its first content is on screen (the start-up tests hold the list).
    StartupRecord::open();
    const NuvoTheme theme = NuvoTheme::light();
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("first-window"));
    window->setWindowTitle(QStringLiteral("MaroVane"));
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(StartupGatePage::spinner(SessionStartupGateStyle::fromTheme(theme)));
    window->resize(theme.metrics().windowWidth, theme.metrics().windowHeight);
    window->show();
    if (start) {
        // The caller owns the window and may destroy it before this callback runs. The QPointer is
        // then null and start is skipped.
        FirstFrame::after(window.get(), [start = std::move(start), target = QPointer<QWidget>(window.get())] {
            if (target)
                start(target);
        });
    }
    return window;
}

void setContent(QWidget *window, QWidget *content)
{
    if (!window || !content)
        return;
    QLayout *layout = window->layout();
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            // Deferred deletion keeps the old page valid until control returns to the event loop,
            // so a call that came from that page can still unwind through it.
            old->deleteLater();
        }
        // takeAt() gives up the layout's ownership of the item, and deleting the item leaves its
        // widget alone.
        delete item;
    }
    content->setParent(window);
    layout->addWidget(content);
    content->show();
}

void showFailure(QWidget *window, const QString &message)
{
    auto *page = new StartupGatePage(
        SessionStartupGateStyle::fromTheme(NuvoTheme::light()), QStringLiteral("first-window-failure"));
    page->addMessage(QStringLiteral("first-window-message"), message);
    setContent(window, page);
}

} // namespace FirstWindow
