#pragma once

#include "components/common/anchored_action_menu.h"

#include <QColor>
#include <QString>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

class NuvoSpinner;
class UserRelationshipViewModel;

// The menu entries, in this order.
enum class RelationshipAction { shareHomepage, removeFriend, block };

// The overflow button of a profile (tooltip "用户操作"): its anchored menu offers "分享主页" (only with a share
// callback), "删除好友" (only for a friend) and "加入黑名单", each after its confirmation, run by its holder. While a
// removal or block runs the icon turns into a spinner and the button is disabled; completed() follows a success
// while the button still exists.
class UserRelationshipMenu final : public QToolButton {
    Q_OBJECT

public:
    UserRelationshipMenu(std::shared_ptr<UserRelationshipViewModel> model, QString displayName, bool isFriend,
        QWidget *parent = nullptr);
    ~UserRelationshipMenu() override;

    void setFriend(bool isFriend) { m_isFriend = isFriend; }
    void setDisplayName(const QString &displayName) { m_displayName = displayName; }
    void setIconColor(const QColor &color);
    // A filled circle of this colour behind the icon.
    void setBackgroundColor(const QColor &color);
    // Offers "分享主页", which calls this.
    void setShareHomepage(std::function<void()> share) { m_shareHomepage = std::move(share); }

    [[nodiscard]] bool isBusy() const { return m_busy; }
    // Its fixed size: a bar that lays its actions out by their hints gives it the room it takes.
    [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
    // The rows as the menu would show them now.
    [[nodiscard]] QList<AnchoredActionMenuEntry<RelationshipAction>> entries() const;
    // Opens the menu and runs the chosen action.
    QCoro::Task<void> openMenu();
    // Runs an action as if chosen in the menu (ignored while busy).
    QCoro::Task<void> perform(RelationshipAction action);

Q_SIGNALS:
    // A removal or a block succeeded.
    void completed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setBusy(bool busy);
    void refreshIcon();

    std::shared_ptr<UserRelationshipViewModel> m_model;
    QString m_displayName;
    bool m_isFriend;
    std::optional<QColor> m_iconColor;
    std::optional<QColor> m_background;
    std::function<void()> m_shareHomepage;
    NuvoSpinner *m_spinner = nullptr;
    bool m_busy = false;
};
