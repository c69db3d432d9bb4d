#pragma once

#include "components/common/nuvo_screen_frame.h"
#include "utils/route_navigator.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class NuvoRebuiltScrollArea;
class NuvoSecondaryAppBar;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct NuvoTextStyle;

// The scaffold of every bookmark group page, on the screen frame: the secondary app bar whose back button runs the
// page's back action, and the page's content on the warm page background, built anew from the page's state
// whenever it changes (build answers the new content). Escape runs the back action; a return to the foreground
// runs resume.
class BookmarkPageScaffold final : public NuvoScreenFrame {
    Q_OBJECT

public:
    BookmarkPageScaffold(const QString &title, std::function<QWidget *()> build, std::function<void()> back,
        std::function<void()> resume, QWidget *parent = nullptr);
    // A page that scrolls by itself (one list whose rows its model updates): the body fills the frame under the
    // app bar, and there is no rebuilt scroll area.
    BookmarkPageScaffold(const QString &title, QWidget *body, std::function<void()> back, std::function<void()> resume,
        QWidget *parent = nullptr);

    // None for a page with its own body.
    [[nodiscard]] NuvoRebuiltScrollArea *scrollArea() const { return m_scroll; }
    void scheduleRebuild();

    // What every page builds its content from.
    [[nodiscard]] static QWidget *column(QVBoxLayout **layout);
    [[nodiscard]] static QLabel *label(const QString &text, const NuvoTextStyle &style, QWidget *parent = nullptr);
    [[nodiscard]] static QPushButton *button(const QString &text, int kind, QWidget *parent = nullptr);
    [[nodiscard]] static QWidget *progress();
    // A card with the message and one text button.
    [[nodiscard]] static QWidget *messageCard(const QStringList &lines, const QString &action, bool enabled,
        std::function<void()> onAction, bool highlighted = false);

private:
    [[nodiscard]] static NuvoScreenFrameOptions frameOptions(const QString &title);
    void onBack(const std::function<void()> &back);

    NuvoRebuiltScrollArea *m_scroll = nullptr;
};

// How a bookmark page moves; the router's registration fills it in.
struct BookmarkPageNavigation final {
    std::function<RouteNavigator *()> navigator;
    // Leaves the page while it is the one shown: pops it when it can be popped, else goes to the fallback; either
    // way the router asks a page that may refuse to be left (RouteLeaveGuard) first.
    std::function<void(const QString &fallback)> leave;

    [[nodiscard]] QPointer<RouteNavigator> navigatorNow() const { return QPointer<RouteNavigator>(navigator ? navigator() : nullptr); }
};
