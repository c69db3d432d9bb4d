#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CreatorCommentsPage;
class CreatorCommentsTabViewModel;
class CreatorCommentsViewModel;
class MineInlineNotice;
class MineSettingRow;
class NuvoSecondaryTabView;
class PageNavigation;
class ProviderContainer;
class QVBoxLayout;

// The holders of "内容管理", made by its route: the two lists and, for each tab as it opens, the tab's holder over
// its list.
struct CreatorContentManagementHolders final {
    std::shared_ptr<CreatorCommentsViewModel> posts;
    std::shared_ptr<CreatorCommentsViewModel> comments;
    std::function<std::unique_ptr<CreatorCommentsTabViewModel>(const std::shared_ptr<CreatorCommentsViewModel> &list)> tab;
};

// "内容管理": the posts and comments of the communities the signed-in creator owns, or of a creator the user
// manages (creatorId and its name from the route's query), with the scope, the community filter both lists
// share and a tab for each list. It is open to managers as well: the server decides what each caller sees.
class CreatorContentManagementPage final : public QWidget {
    Q_OBJECT

public:
    // Tab 0 lists the posts, tab 1 the comments.
    CreatorContentManagementPage(ProviderContainer &container, CreatorContentManagementHolders holders,
        QPointer<PageNavigation> navigation, std::optional<qint64> creatorId, std::optional<QString> creatorName,
        int initialTab, QWidget *parent = nullptr);
    ~CreatorContentManagementPage() override;

    [[nodiscard]] const std::shared_ptr<CreatorCommentsViewModel> &posts() const { return m_posts; }
    [[nodiscard]] const std::shared_ptr<CreatorCommentsViewModel> &comments() const { return m_comments; }
    [[nodiscard]] NuvoSecondaryTabView *tabs() const { return m_tabs; }
    [[nodiscard]] CreatorCommentsPage *tab(int index) const;
    [[nodiscard]] MineSettingRow *communityRow() const { return m_communityRow; }
    [[nodiscard]] QString scopeText() const;

    // What a tap on the "社区" row does: the picker, then both lists filtered by the chosen community.
    QCoro::Task<void> pickCommunity();

    // "管理范围：我的自建社区", or the managed creator's ("受托创作者" without a name).
    [[nodiscard]] static QString scopeTextFor(std::optional<qint64> creatorId, const std::optional<QString> &creatorName);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void renderCommunityRow();

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    const std::optional<qint64> m_creatorId;
    const std::optional<QString> m_creatorName;
    std::shared_ptr<CreatorCommentsViewModel> m_posts;
    std::shared_ptr<CreatorCommentsViewModel> m_comments;
    QWidget *m_top = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    MineSettingRow *m_communityRow = nullptr;
    NuvoSecondaryTabView *m_tabs = nullptr;
    QPointer<CreatorCommentsPage> m_tabPages[2];
};
