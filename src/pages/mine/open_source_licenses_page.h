#pragma once

#include <QPointer>
#include <QWidget>

class PageNavigation;

// "开源许可": the libraries the client is built with, each with its licence, its home page and the licence text
// this system ships for it, under the application version.
class OpenSourceLicensesPage final : public QWidget {
    Q_OBJECT

public:
    OpenSourceLicensesPage(const QString &version, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);

private:
    QPointer<PageNavigation> m_navigation;
};
