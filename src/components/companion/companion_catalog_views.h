#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QString>
#include <QWidget>

#include <functional>

class CompanionPanel;
class QPushButton;
struct CompanionProduct;

// A wrapped plain text cut after a number of lines, the last one ending in an ellipsis when more would follow.
class CompanionClampedText final : public QWidget {
    Q_OBJECT

public:
    CompanionClampedText(QString text, NuvoTextStyle style, int maxLines, QWidget *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    // The lines shown at this width.
    [[nodiscard]] QStringList lines(int width) const;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_text;
    NuvoTextStyle m_style;
    int m_maxLines = 3;
};

// "120分钟 · ¥399.00": the product's duration and list price.
[[nodiscard]] QString companionCatalogDurationAndPrice(const CompanionProduct &product);

// One product of the catalog, in a panel named "package-" + id: its cover, title, place, duration and price,
// description (three lines at most), how a booking goes on, and the reserve button ("catalog-book-" + id) with
// the label given. The button calls onReserve only while acts is true; otherwise it is disabled.
[[nodiscard]] CompanionPanel *companionCatalogProductPanel(
    const CompanionProduct &product, const QString &buttonLabel, bool acts, std::function<void()> onReserve);
