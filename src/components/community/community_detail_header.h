#pragma once

#include "api/community/community_summary.h"

#include <QString>
#include <QWidget>

class NuvoNetworkImage;
class NuvoSecondaryTabBar;
class QLabel;
class QToolButton;
class CommunityDetailLines;

// What the head of the community page shows.
struct CommunityDetailHeaderContent final {
    CommunitySummary community;
    // "hot", "latest" or "featured".
    QString sort;
    bool coverBusy = false;
    bool canShare = false;
    // The right-aligned "社区举报待办" entry under the tabs.
    bool reportTasksEntry = false;
};

// The head of the community page: the cover under a brand-green shade with the back, cover (owner), share and
// report (everyone but the owner) buttons, "# name", the counts and the description; under it the sort tabs and
// the report-tasks entry. It holds no state: every press is a signal.
class CommunityDetailHeader final : public QWidget {
    Q_OBJECT

public:
    static inline const QStringList kSorts { QStringLiteral("hot"), QStringLiteral("latest"), QStringLiteral("featured") };

    explicit CommunityDetailHeader(QWidget *parent = nullptr);

    void setContent(const CommunityDetailHeaderContent &content);

    // "<posts> 讨论 · <members> 参与者", the counts written compactly.
    [[nodiscard]] static QString statsText(qint64 postCount, qint64 memberCount);

    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    [[nodiscard]] QToolButton *coverButton() const { return m_cover; }
    [[nodiscard]] QToolButton *shareButton() const { return m_share; }
    [[nodiscard]] QToolButton *reportButton() const { return m_report; }
    [[nodiscard]] NuvoSecondaryTabBar *sortTabs() const { return m_tabs; }
    [[nodiscard]] QToolButton *reportTasksEntry() const { return m_tasks; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString statsLabelText() const;

Q_SIGNALS:
    void backPressed();
    void coverPressed();
    void sharePressed();
    void reportPressed();
    void sortSelected(const QString &sort);
    void reportTasksPressed();

private:
    NuvoNetworkImage *m_image = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_cover = nullptr;
    QToolButton *m_share = nullptr;
    QToolButton *m_report = nullptr;
    CommunityDetailLines *m_title = nullptr;
    QLabel *m_stats = nullptr;
    CommunityDetailLines *m_description = nullptr;
    NuvoSecondaryTabBar *m_tabs = nullptr;
    QToolButton *m_tasks = nullptr;
    QWidget *m_tasksRow = nullptr;
    QWidget *m_coverBox = nullptr;
    QString m_coverUrl;
    bool m_coverBusy = false;
};
