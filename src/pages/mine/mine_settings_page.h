#pragma once

#include "pages/mine/mine_page_navigation.h"

#include <QWidget>

class MineDetailScaffold;

// "设置": the menu of the account's settings pages, each opened by a guarded push.
class MineSettingsPage final : public QWidget {
    Q_OBJECT

public:
    explicit MineSettingsPage(MinePageNavigation navigation, QWidget *parent = nullptr);

    [[nodiscard]] MineDetailScaffold *scaffold() const { return m_scaffold; }

private:
    void open(const QString &location) const;

    MinePageNavigation m_navigation;
    MineDetailScaffold *m_scaffold = nullptr;
};
