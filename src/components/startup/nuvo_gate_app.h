#pragma once

#include "constants/theme/nuvo_theme.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The one-page window that the start-up and consent gates draw in before the application exists. Setting
// another home swaps only the page in place: the window, its theme and its geometry stay, with no transition.
class NuvoGateApp final : public QWidget {
    Q_OBJECT

public:
    explicit NuvoGateApp(const NuvoTheme &theme, QWidget *home = nullptr, QWidget *parent = nullptr);

    // Takes ownership of home; the previous page is deleted. The same page again changes nothing.
    void setHome(QWidget *home);
    [[nodiscard]] QWidget *home() const { return m_home; }

Q_SIGNALS:
    void homeChanged(QWidget *home);

private:
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_home;
};
