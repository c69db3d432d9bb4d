#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class NuvoNetworkImage;

// A homepage cover filling its box: picture bytes not saved yet when given, else the cover URL, else a landscape
// icon on light green. With an aspect ratio the box keeps it (its height follows its width).
class CreatorHomepageCoverImage final : public QWidget {
    Q_OBJECT

public:
    CreatorHomepageCoverImage(const std::optional<QByteArray> &bytes, const QString &url, std::optional<double> aspect,
        QWidget *parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return m_aspect.has_value(); }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool showsPending() const { return !m_pending.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_pending;
    NuvoNetworkImage *m_network = nullptr;
    std::optional<double> m_aspect;
};
