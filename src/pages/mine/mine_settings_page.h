#pragma once

#include <QPointer>
#include <QWidget>

class MineDetailScaffold;
class PageNavigation;

// "设置": the menu of the account's settings pages, each opened by a guarded push.
class MineSettingsPage final : public QWidget {
    Q_OBJECT

public:
    explicit MineSettingsPage(QPointer<PageNavigation> navigation, QWidget *parent = nullptr);

    [[nodiscard]] MineDetailScaffold *scaffold() const { return m_scaffold; }

private:
    void open(const QString &location) const;

    QPointer<PageNavigation> m_navigation;
    MineDetailScaffold *m_scaffold = nullptr;
};
