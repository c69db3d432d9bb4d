#pragma once

#include <QPointer>
#include <QWidget>

class PageNavigation;

// "登录设备管理": this Windows device as the one online device, and no other login devices. It makes no request.
class LoginDeviceManagementPage final : public QWidget {
    Q_OBJECT

public:
    explicit LoginDeviceManagementPage(QPointer<PageNavigation> navigation, QWidget *parent = nullptr);

private:
    QPointer<PageNavigation> m_navigation;
};
