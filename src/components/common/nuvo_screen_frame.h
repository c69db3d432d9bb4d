#pragma once

#include "components/common/async_body.h"

#include <QColor>
#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class NuvoSecondaryAppBar;
class PageNavigation;
class QAbstractButton;
class QAbstractScrollArea;
class QVBoxLayout;
struct NuvoRefreshShortcut;

// What a screen's frame holds, top to bottom: the bar, the body in a column, a bar pinned under the body.
struct NuvoScreenFrameOptions final {
    enum class Bar {
        secondary, // the secondary app bar with title and back (NuvoSecondaryAppBar)
        custom, // topBar below, the page's own (a search field, a header of its own)
        none, // no bar: a tab's root page, a full-screen view
    };
    Bar bar = Bar::secondary;
    QString title; // of the secondary bar
    QWidget *topBar = nullptr; // with Bar::custom; the frame takes ownership
    // The page background; the theme's page background when invalid.
    QColor background;
    // The body's column is centred and at most this wide in a wide window, the sides showing the
    // background (sideBackground when valid); 0 keeps the full width.
    int columnMaxWidth = 0;
    QColor sideBackground;
    // The bar spans the column only instead of the full width.
    bool barInColumn = false;
    QString key; // the frame's object name

    // A frame without a bar (a tab's root, a full-screen view) on background (the theme's when invalid).
    [[nodiscard]] static NuvoScreenFrameOptions noBar(QColor background = {});
    // A frame under the page's own top widget (taken over by the frame) on background.
    [[nodiscard]] static NuvoScreenFrameOptions underTopBar(QWidget *topBar, QColor background = {});
};

// The frame every page stands on: the bar, the page background, the centred column of a wide window and the
// body, which is either a widget of the page's or the frame's AsyncBody (loading, content, error with retry).
// A page builds it with NuvoScreenFrame::on(this, options), or derives from it.
//
// It also carries what every page repeats: what going back does (the bar's back button, and the back keys, which
// the router answers by pressing the page's shown back button), what refreshing does (F5 anywhere on the page and
// the bar's refresh button), and whether the page is the router's current page.
class NuvoScreenFrame : public QWidget {
    Q_OBJECT

public:
    explicit NuvoScreenFrame(NuvoScreenFrameOptions options, QWidget *parent = nullptr);
    ~NuvoScreenFrame() override;

    // A frame filling page (which gets a layout of its own for it).
    static NuvoScreenFrame *on(QWidget *page, NuvoScreenFrameOptions options);
    // Lets the frame's background show through a scroll area of the body: its viewport and the content it
    // was given paint nothing of their own. Call it once the content is set (setting it fills it again).
    static void showBackgroundThrough(QAbstractScrollArea *area);

    // The secondary bar, or null with another bar.
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    // The bar shown, whichever it is, or null.
    [[nodiscard]] QWidget *topBar() const { return m_topBar; }
    void setTitle(const QString &title);

    // The body (takes ownership; an earlier body goes away).
    void setBody(QWidget *body);
    // An AsyncBody as the body, made once; later calls return the same one.
    AsyncBody *asyncBody(AsyncBody::Options options = {});
    [[nodiscard]] QWidget *body() const { return m_body; }
    // Pinned under the body inside the column (a composer, a bar of actions); takes ownership.
    void setBottomBar(QWidget *bottomBar);
    [[nodiscard]] QWidget *bottomBar() const { return m_bottomBar; }
    // The column that holds the body and the bottom bar.
    [[nodiscard]] QWidget *column() const { return m_column; }
    [[nodiscard]] QColor background() const { return m_background; }

    // What going back does. Unless the page says otherwise, the router that shows the page is asked to pop it, and
    // asks a page that may refuse to be left (RouteLeaveGuard) first.
    void setBackAction(std::function<void()> back);
    [[nodiscard]] bool hasBackAction() const { return bool(m_back); }
    // A back button of the page's own (in a header of its own) that runs the back action, as the bar's does. Whether
    // the back keys press it is the button's owner's choice (NavigationBack::markButton).
    void addBackButton(QAbstractButton *button);
    // Runs the back action.
    void back();

    // What refreshing does: F5 on the page (a key press that no widget inside took) and, when given, a refresh
    // button of the page's bar.
    void setRefreshAction(std::function<void()> refresh, QAbstractButton *button = nullptr);
    [[nodiscard]] bool hasRefreshAction() const { return bool(m_refresh); }
    // The key presses that no widget inside took which refresh, in place of F5: a key with the modifiers it names
    // held (others may be held as well).
    void setRefreshKeyPresses(QList<QKeyCombination> keys);
    // The refresh keys as a shortcut of the page the frame fills (set once, on the page it stands on) instead of key
    // presses: it fires even while a widget inside takes the key, where the shortcut's context applies.
    void setRefreshShortcut(const NuvoRefreshShortcut &shortcut);

    // The router's handle that shows the page; isCurrent() asks it.
    void setNavigation(PageNavigation *navigation);
    [[nodiscard]] PageNavigation *navigation() const;
    // True while the page the frame stands on is the router's current page (nothing stacked above it): what polls
    // and refresh timers ask. False without a navigation.
    [[nodiscard]] bool isCurrent() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Lays frame out filling page, which gets a layout of its own for it (the on() of a derived frame).
    static void fillPage(QWidget *page, NuvoScreenFrame *frame);

private:
    class ColumnHolder;

    // F5 sent to the page the frame fills reaches the frame through a filter; a key press inside the frame
    // reaches it on its way up.
    void watchHost();
    [[nodiscard]] bool refreshKey(QEvent *event);

    NuvoScreenFrameOptions m_options;
    QColor m_background;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    QPointer<QWidget> m_topBar;
    ColumnHolder *m_holder = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_bottomBar;
    QPointer<AsyncBody> m_async;
    std::function<void()> m_back;
    std::function<void()> m_refresh;
    QList<QKeyCombination> m_refreshKeys { QKeyCombination(Qt::Key_F5) };
    QPointer<PageNavigation> m_navigation;
    QPointer<QWidget> m_host;
};
