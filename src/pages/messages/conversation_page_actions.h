#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class ConversationComposer;
class ConversationPageState;
class MessageTimelineBottomScroller;
class MessageTimelineView;
class PageNavigation;
class ProviderContainer;
class QWidget;

// The conversation page's voice, scrolling and message actions: the message menu over the page, scrolling the
// timeline to the end or to a replied message, voice playback and recording, chat links (the external-link
// dialog, or the app's own location pushed on the page's router) and reporting a message.
class ConversationPageActions final : public QObject {
    Q_OBJECT

public:
    // Everything given must outlive this; the menu and the dialogs open over page; navigation may be null.
    ConversationPageActions(ConversationPageState &state, ProviderContainer &container, PageNavigation *navigation,
        MessageTimelineView &timeline, ConversationComposer &composer, QWidget &page);

private:
    void scrollTimelineToFraction(double fraction);
    QCoro::Task<void> pushLinkLocation(QString location);

    QPointer<PageNavigation> m_navigation;
    MessageTimelineView &m_timeline;
    MessageTimelineBottomScroller *m_bottomScroller = nullptr;
};
