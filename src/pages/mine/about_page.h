#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AboutViewModel;
class MineDetailScaffold;
class MineSettingRow;
class PageNavigation;
class RouteNavigator;

// "关于我们": the brand, what the product is for, the legal documents, the open-source licences and the installed
// version, whose row hides the environment diagnostics behind five quick taps.
class AboutPage final : public QWidget {
    Q_OBJECT

public:
    AboutPage(
        std::unique_ptr<AboutViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~AboutPage() override;

    [[nodiscard]] MineSettingRow *versionRow() const { return m_version; }
    [[nodiscard]] MineSettingRow *licencesRow() const { return m_licences; }

private:
    // The navigator of the stack that shows the page, for its guarded pushes and sheets.
    [[nodiscard]] RouteNavigator *navigator() const;

    QWidget *buildColumn();

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<AboutViewModel> m_viewModel;
    MineDetailScaffold *m_scaffold = nullptr;
    MineSettingRow *m_version = nullptr;
    MineSettingRow *m_licences = nullptr;
};
