#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class ConversationPageState;
class GroupPinnedMessageBanner;
class MessageTimelineView;
class ProviderContainer;
class QString;
class QVBoxLayout;
class QWidget;
struct GroupMessagePinState;
struct GroupPinnedListChoice;

// The group message pins of the conversation page: the pinned-message banner, placed in the page's top slot below
// the group notice, and the pinned list and the confirmation before unpinning all, both opened over the page. A
// tap on the banner shows the next pin; the state's request to show a message scrolls the timeline to it.
class ConversationPagePins final : public QObject {
    Q_OBJECT

public:
    // Everything given must outlive this; the banner is a child of overlayHost.
    ConversationPagePins(ConversationPageState &state, ProviderContainer &container, QVBoxLayout &topSlot,
        QWidget &overlayHost, MessageTimelineView &timeline);

    [[nodiscard]] GroupPinnedMessageBanner *banner() const { return m_banner; }
    // Draws the banner from the state: hidden without a pin to show.
    void render();

private:
    QCoro::Task<std::optional<GroupPinnedListChoice>> showPinnedList(GroupMessagePinState pins, bool mayManage);
    QCoro::Task<bool> confirmUnpinAll(QString title, QString message);

    ConversationPageState &m_state;
    ProviderContainer &m_container;
    QWidget &m_overlayHost;
    GroupPinnedMessageBanner *m_banner = nullptr;
};
