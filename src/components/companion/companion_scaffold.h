#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class NuvoLabel;
class NuvoScreenFrame;
class PageNavigation;
class QAbstractButton;
class NuvoSecondaryAppBar;
class QProgressBar;
class QToolButton;

struct CompanionScaffoldOptions final {
    QString title;
    QWidget *body = nullptr; // the scaffold takes ownership
    QList<QWidget *> actions; // at the bar's right end
    QWidget *bottom = nullptr; // on a white strip under the body
    bool showsCommandError = false; // every caller says whether the command banner shows
    QString key;
    // The router's handle that shows the page: whether it is the current page, and where going back goes.
    PageNavigation *navigation = nullptr;
    // What going back does, when not asking the router to pop the page.
    std::function<void()> back;
    // What refreshing does: F5 on the page and refreshButton (one of the actions, when given).
    std::function<void()> refresh;
    QAbstractButton *refreshButton = nullptr;
};

// The frame of every companion page: the secondary bar with the title and back, then a thin progress line while
// a companion command runs, the command's failure banner with "知道了" (when the page asks for it), the body,
// and an optional bottom strip; the app's warm off-white background. The page hands in the command runner's
// state (setCommandState) and forwards dismissRequested to the runner. Back, refresh and whether the page is shown
// are the frame's (NuvoScreenFrame).
class CompanionScaffold final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionScaffold(CompanionScaffoldOptions options, QWidget *parent = nullptr);

    // The command runner's state: whether a command runs, and the failure of the last one (null when none).
    void setCommandState(bool running, const std::exception_ptr &failure);

    [[nodiscard]] NuvoScreenFrame *frame() const { return m_frame; }
    // Whether the page is the router's current page (false without a navigation).
    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const;
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] bool progressShown() const;
    [[nodiscard]] bool bannerShown() const;
    [[nodiscard]] QString bannerText() const;

Q_SIGNALS:
    // "知道了" on the command banner.
    void dismissRequested();

private:
    bool m_showsCommandError = false;
    NuvoScreenFrame *m_frame = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_banner = nullptr;
    NuvoLabel *m_bannerText = nullptr;
    QWidget *m_body = nullptr;
};

// The refresh button of a companion page's bar: the refresh icon, the tooltip also as its accessible name.
[[nodiscard]] QToolButton *companionRefreshButton(const QString &tooltip, const QString &key);
