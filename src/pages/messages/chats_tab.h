#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class ChatsListDelegate;
class ChatsListModel;
class ChatsListView;
class ChatsTabState;
class Clock;
class ConversationSearchField;
class MessageTimelineImages;
class ProviderContainer;
class QProgressBar;
class QToolButton;
class RouteNavigator;

// The "聊天" tab of the messages page: the search band (with the refresh action, the desktop form of pulling
// the list down; F5 runs it too), the connection bar while the chat connection is being established, and the
// painted list of notice rows and conversations. Built when the tab is shown and dropped when the user moves to
// the other tab, so it always starts with an empty search and no open row.
class ChatsTab final : public QWidget {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *()>;

    // The tab parents its state to itself.
    ChatsTab(ProviderContainer &container, ChatsTabState *state, NavigatorLookup navigator, Clock *clock = nullptr,
        QWidget *parent = nullptr);
    ~ChatsTab() override;

    [[nodiscard]] ChatsTabState &state() const { return *m_state; }
    [[nodiscard]] ChatsListModel &model() const { return *m_model; }
    [[nodiscard]] ChatsListView *listView() const { return m_list; }
    [[nodiscard]] ConversationSearchField *searchField() const { return m_search; }
    [[nodiscard]] QProgressBar *connectionBar() const { return m_connection; }
    [[nodiscard]] QToolButton *refreshButton() const { return m_refresh; }

    // Starts the refresh sequence.
    void refresh();

private:
    void render();

    ChatsTabState *m_state = nullptr;
    ChatsListModel *m_model = nullptr;
    MessageTimelineImages *m_images = nullptr;
    ChatsListDelegate *m_delegate = nullptr;
    ChatsListView *m_list = nullptr;
    ConversationSearchField *m_search = nullptr;
    QProgressBar *m_connection = nullptr;
    QToolButton *m_refresh = nullptr;
};
