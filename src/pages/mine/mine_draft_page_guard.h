#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class NuvoScreenFrame;
class PageNavigation;
class QKeyEvent;

// A question a draft editor asks, in its own words.
struct MineDraftQuestion final {
    QString title;
    QString message;
    QString confirm;
};

// What a mine page editing a draft does around it, the same on every such page: a toast for each new message
// of its holder, the question after a stale save (reload on yes), the question before a dirty draft is left
// (discard and leave on yes), one question or sheet at a time, F5 to refresh and Escape to leave. The page owns
// it as a member; the holder is reached through the draft's functions. The page answers the router's leave
// question (RouteLeaveGuard) with mayLeave(), so every navigation that drops it asks, leaving through it too.
class MineDraftPageGuard final {
public:
    struct Draft final {
        std::function<bool()> dirty;
        std::function<void()> discard;
        std::function<QCoro::Task<void>()> reload;
        std::function<QCoro::Task<void>()> refresh;

        // The draft of a holder whose state says dirty() and that offers discardChanges(), reload() and
        // refresh(); the holder must outlive the guard.
        template<class Holder> [[nodiscard]] static Draft of(Holder *holder)
        {
            return { [holder] { return holder->state().dirty(); }, [holder] { holder->discardChanges(); },
                [holder] { return holder->reload(); }, [holder] { return holder->refresh(); } };
        }
    };

    // page must outlive the guard (the page owns it).
    MineDraftPageGuard(QWidget *page, QPointer<PageNavigation> navigation, Draft draft, MineDraftQuestion leave,
        MineDraftQuestion conflict);

    // The page's frame: its back runs requestClose() and its refresh (F5) the draft's refresh. The page owns the
    // frame, which goes with it after the guard.
    void standOn(NuvoScreenFrame *frame);

    // The page's own sheets take the same flag, so that one opens at a time.
    [[nodiscard]] bool modalOpen() const { return m_modalOpen; }
    void setModalOpen(bool open) { m_modalOpen = open; }

    // From the page's render: the serials of the holder's last message and last stale-save conflict.
    void show(quint64 messageSerial, const QString &message, quint64 conflictSerial);
    // Leaves the page while it is the one shown, through the router, which asks mayLeave() first; nothing while a
    // question or sheet is open.
    QCoro::Task<void> requestClose();
    // True when the draft is clean or the user gave it up (it is then discarded); false while another question or
    // sheet is open or when the user keeps the draft.
    QCoro::Task<bool> mayLeave();
    // Escape; false for a key the page handles itself.
    bool handleKey(QKeyEvent *event);

private:
    QCoro::Task<void> askAboutConflict();

    QPointer<QWidget> m_page;
    QPointer<PageNavigation> m_navigation;
    Draft m_draft;
    MineDraftQuestion m_leave;
    MineDraftQuestion m_conflict;
    quint64 m_shownMessage = 0;
    quint64 m_shownConflict = 0;
    bool m_modalOpen = false;
};
