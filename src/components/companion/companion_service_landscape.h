#pragma once

#include <QWidget>

class QPainter;

// The painted scene of a companion service without a usable cover picture: hills under a pale sun, with the
// towers of the default service or, for every other service, a winding path.
class CompanionServiceLandscape final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionServiceLandscape(bool defaultService, QWidget *parent = nullptr);

    void setDefaultService(bool defaultService);
    [[nodiscard]] bool defaultService() const { return m_defaultService; }

    // Paints the scene into rect (also used by views that draw it themselves).
    static void paintScene(QPainter &painter, const QRectF &rect, bool defaultService);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_defaultService = false;
};
