#pragma once

#include "components/common/anchored_action_menu.h"

#include <QList>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <functional>

class RouteNavigator;

// What the create menu offers, in this order.
enum class MessageCreateAction { scan, addFriend, createGroup };

// The message center's new-item button (tooltip "新建"): its anchored action menu offers "扫一扫" (only when asked
// to offer scanning), "添加朋友" (always) and "发起群聊" (only when asked to offer group creation). The menu opens
// through the navigator's modal guard, so a double click opens it once; the chosen action is signalled while the
// button still exists, and dismissing the menu chooses nothing.
class MessageCreateMenu final : public QToolButton {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *()>;

    explicit MessageCreateMenu(QWidget *parent = nullptr);

    void setOffers(bool offerScan, bool offerCreateGroup);
    [[nodiscard]] bool offersScan() const { return m_offerScan; }
    [[nodiscard]] bool offersCreateGroup() const { return m_offerCreateGroup; }
    // The navigator whose modal guard the menu runs through; without one the menu does not open.
    void setNavigatorLookup(NavigatorLookup lookup) { m_navigator = std::move(lookup); }

    // The menu's rows as they would be shown now.
    [[nodiscard]] QList<AnchoredActionMenuEntry<MessageCreateAction>> entries() const;
    // Opens the menu and signals the choice.
    QCoro::Task<void> openMenu();

Q_SIGNALS:
    void actionSelected(MessageCreateAction action);

private:
    NavigatorLookup m_navigator;
    bool m_offerScan = false;
    bool m_offerCreateGroup = false;
};
