#pragma once

#include "models/im/im_conversation_key.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class MessageTimelineImages;
class NuvoSecondaryAppBar;
class ProviderContainer;
class AsyncBody;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class RecentMessageSearchPageController;
class RecentMessageSearchPageDelegate;
class RecentMessageSearchPageImages;
class RecentMessageSearchPageResults;

// "查找聊天记录": one conversation's history, read page by page on demand and searched on the device; texts and
// file names by keyword, images by day, files as a list. Results are shown, not opened. The chat settings
// screens push it with the conversation key; it has no route.
class RecentMessageSearchPage final : public QWidget {
    Q_OBJECT

public:
    // The page parents the controller to itself.
    RecentMessageSearchPage(
        ProviderContainer &container, RecentMessageSearchPageController *controller, QWidget *parent = nullptr);
    ~RecentMessageSearchPage() override;

    // Shows the page over the context's window (or on the page stack the context sits in); completes once closed.
    static QCoro::Task<void> present(QWidget *context, ProviderContainer &container, ImConversationKey conversationKey);

    [[nodiscard]] RecentMessageSearchPageController *controller() const { return m_controller; }
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QToolButton *clearButton() const { return m_clear; }
    [[nodiscard]] QList<QPushButton *> filterChips() const { return m_chips; }
    [[nodiscard]] QLabel *caption() const { return m_caption; }
    [[nodiscard]] QProgressBar *progressLine() const { return m_progress; }
    // The text of the body's loading, failure or notice view, and the failure's "重试".
    [[nodiscard]] QLabel *stateLabel() const;
    [[nodiscard]] QPushButton *retryButton() const;
    [[nodiscard]] AsyncBody *body() const { return m_body; }
    [[nodiscard]] QListView *resultList() const { return m_list; }
    [[nodiscard]] RecentMessageSearchPageResults *results() const { return m_results; }
    [[nodiscard]] RecentMessageSearchPageImages *images() const { return m_images; }
    [[nodiscard]] QPushButton *footerButton() const { return m_footerButton; }
    [[nodiscard]] QLabel *footerLabel() const { return m_footerLabel; }
    [[nodiscard]] QLabel *notCurrentLabel() const { return m_notCurrent; }

private:
    QWidget *buildBody();
    void render();
    void renderResults();
    void loadNearEnd();

    ProviderContainer &m_container;
    RecentMessageSearchPageController *m_controller = nullptr;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    QStackedWidget *m_page = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QList<QPushButton *> m_chips;
    QLabel *m_caption = nullptr;
    QProgressBar *m_progress = nullptr;
    // The body: loading, the failure, a notice, or as its content the results (a list, or images).
    AsyncBody *m_body = nullptr;
    QStackedWidget *m_area = nullptr;
    QListView *m_list = nullptr;
    RecentMessageSearchPageResults *m_results = nullptr;
    RecentMessageSearchPageDelegate *m_delegate = nullptr;
    MessageTimelineImages *m_avatars = nullptr;
    QScrollArea *m_imageScroll = nullptr;
    RecentMessageSearchPageImages *m_images = nullptr;
    QPushButton *m_footerButton = nullptr;
    QLabel *m_footerLabel = nullptr;
    QLabel *m_notCurrent = nullptr;
};
