#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class MineSettingRow;
class ProviderContainer;
class PublishPostPageState;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
struct PublishPostRoute;

// The publish editor at "/publish": the text, the topics, the location and the community, with drafts kept on
// this device. The image strip and the publish action sit in the places the page keeps for them.
class PublishPostPage final : public QWidget {
    Q_OBJECT

public:
    PublishPostPage(ProviderContainer &container, AppRouter *router, PublishPostRoute route, QWidget *parent = nullptr);
    ~PublishPostPage() override;

    [[nodiscard]] PublishPostPageState &state() const { return *m_state; }
    // Where the image grid of a later step goes, between the text and the rows.
    [[nodiscard]] QVBoxLayout *imageArea() const { return m_imageArea; }
    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }

    static void registerPages(AppRouter &router, ProviderContainer &container);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void render();
    void renderTopics();
    void openTopicPicker();
    void openLocationPicker();
    void showExitDialog(const QString &message);
    void confirmDeleteDraft();
    void leave();

    ProviderContainer &m_container;
    QPointer<AppRouter> m_router;
    std::unique_ptr<PublishPostPageState> m_state;
    bool m_started = false;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_noticeText = nullptr;
    QWidget *m_noticeActions = nullptr;
    QPushButton *m_retryRead = nullptr;
    QPushButton *m_deleteDraft = nullptr;
    QWidget *m_noticeBox = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QVBoxLayout *m_imageArea = nullptr;
    MineSettingRow *m_locationRow = nullptr;
    QWidget *m_locationLine = nullptr;
    QLabel *m_locationText = nullptr;
    QWidget *m_topicChips = nullptr;
    MineSettingRow *m_communityRow = nullptr;
    QLabel *m_communityValue = nullptr;
    QWidget *m_scrollContent = nullptr;
    QWidget *m_appBar = nullptr;
};
