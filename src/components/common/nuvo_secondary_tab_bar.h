#pragma once

#include <QStringList>
#include <QWidget>

class NuvoPageController;
class NuvoSlidingTabStrip;

// The tab bar of secondary pages: a white surface with a hairline below, around a sliding tab strip set up
// for two to four tabs (equal minimum widths and centred, or sharing the whole width with fillWidth).
class NuvoSecondaryTabBar final : public QWidget {
    Q_OBJECT

public:
    explicit NuvoSecondaryTabBar(const QStringList &labels = {}, bool fillWidth = false, QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    void setSelectedIndex(int index);
    [[nodiscard]] int selectedIndex() const;
    // Not owned; the strip follows its page position.
    void setController(NuvoPageController *controller);
    void setFillWidth(bool fillWidth);
    [[nodiscard]] bool fillWidth() const { return m_fillWidth; }
    [[nodiscard]] NuvoSlidingTabStrip *strip() const { return m_strip; }

Q_SIGNALS:
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyOptions();

    NuvoSlidingTabStrip *m_strip = nullptr;
    bool m_fillWidth = false;
};
