#pragma once

#include "api/feed/content_topic.h"
#include "utils/route_leave_guard.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AppRouter;
class MineInlineNotice;
class MineSettingRow;
class NuvoAppBarTextAction;
class PageNavigation;
class PublishImageGrid;
class NuvoFlowRow;
class ProviderContainer;
class PublishPostPageState;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The publish editor at "/publish": the text, up to nine images with their uploads and the prepared preview, the
// watermark notice, the topics, the location and the community, with drafts kept on this device, and the publish
// action in the app bar. Unpublished content asks "保留未发布内容？" before any navigation drops the page (the
// router asks it: its back, Esc, a notification, a tab switch); while a draft is read or written, a publication
// runs or its outcome is pending, the page stays.
class PublishPostPage final : public QWidget, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    PublishPostPage(ProviderContainer &container, PageNavigation *navigation, std::unique_ptr<PublishPostPageState> state,
        QWidget *parent = nullptr);
    ~PublishPostPage() override;

    [[nodiscard]] PublishPostPageState &state() const { return *m_state; }
    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] NuvoAppBarTextAction *publishAction() const { return m_publish; }
    [[nodiscard]] PublishImageGrid *imageGrid() const { return m_imageGrid; }
    [[nodiscard]] MineSettingRow *watermarkRow() const { return m_watermarkRow; }
    [[nodiscard]] MineInlineNotice *pendingNotice() const { return m_pendingNotice; }
    [[nodiscard]] NuvoFlowRow *topicChips() const { return m_topicChips; }

    static void registerPages(AppRouter &router, ProviderContainer &container);

    // The bar's back and Esc: back, or to the discover tab when nothing is below; the router asks first.
    void goBack();
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void render();
    void renderTopics();
    void openTopicPicker();
    void openLocationPicker();
    void openCommunityPicker();
    void openSortSheet();
    void openWatermarkSheet();
    void renderImages();
    void confirmDeleteDraft();

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<PublishPostPageState> m_state;
    bool m_started = false;
    // The message of the leave question the holder asked for while mayLeave() runs.
    std::optional<QString> m_exitMessage;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_noticeText = nullptr;
    QWidget *m_noticeActions = nullptr;
    QPushButton *m_retryRead = nullptr;
    QPushButton *m_deleteDraft = nullptr;
    QWidget *m_noticeBox = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QVBoxLayout *m_imageArea = nullptr;
    NuvoAppBarTextAction *m_publish = nullptr;
    PublishImageGrid *m_imageGrid = nullptr;
    QWidget *m_watermarkBox = nullptr;
    MineSettingRow *m_watermarkRow = nullptr;
    QPushButton *m_retryPreparation = nullptr;
    QLabel *m_previewLine = nullptr;
    MineSettingRow *m_locationRow = nullptr;
    QLabel *m_locationValue = nullptr;
    QWidget *m_locationLine = nullptr;
    QLabel *m_locationText = nullptr;
    NuvoFlowRow *m_topicChips = nullptr;
    MineInlineNotice *m_pendingNotice = nullptr;
    std::optional<QList<ContentTopic>> m_renderedTopics;
    MineSettingRow *m_communityRow = nullptr;
    QLabel *m_communityValue = nullptr;
    QWidget *m_scrollContent = nullptr;
    QWidget *m_appBar = nullptr;
};
