#pragma once

#include <QPointer>
#include <QWidget>

class AsyncBodyNotice;
class PageNavigation;

// "通讯录好友": finding people of the address book. This desktop build has no address book
// (friendContactMatchingAvailableProvider is false), so the page is its app bar and the centred notice that points
// to the search; nothing is read or uploaded. Pushed without a path of its own.
class ContactFriendsPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kUnsupportedText = QStringLiteral("当前平台暂不支持通讯录匹配，请使用搜索添加好友");

    explicit ContactFriendsPage(PageNavigation *navigation, QWidget *parent = nullptr);

    [[nodiscard]] AsyncBodyNotice *notice() const { return m_notice; }

private:
    QPointer<PageNavigation> m_navigation;
    AsyncBodyNotice *m_notice = nullptr;
};
