#pragma once

#include "pages/mine/mine_page_navigation.h"

#include <QWidget>

// "登录设备管理": this Windows device as the one online device, and no other login devices. It makes no request.
class LoginDeviceManagementPage final : public QWidget {
    Q_OBJECT

public:
    explicit LoginDeviceManagementPage(MinePageNavigation navigation, QWidget *parent = nullptr);

private:
    MinePageNavigation m_navigation;
};
