#pragma once

#include <QString>
#include <QWidget>

class NuvoSecondaryAppBar;
class QLabel;

// A page whose body is one centred text: the stand-in for a screen that is not available yet, and
// the legacy activity location that only points the user to the banners. Its app bar's back button leaves it, as
// the back keys do; standing in for a tab's own screen it offers no back, since the tabs are the way out.
class PlainTextPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kUnavailableText = "该页面暂未开放";

    explicit PlainTextPage(const QString &text = QString::fromUtf8(kUnavailableText), QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    // The tab's own screen: titled with the tab's name, with no back button.
    void showAsTabRoot(const QString &tabName);
    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }

private:
    NuvoSecondaryAppBar *m_appBar = nullptr;
    QLabel *m_label = nullptr;
};
