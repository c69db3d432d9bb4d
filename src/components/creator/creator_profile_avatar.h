#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class ImageLoader;

// The creator's round picture on the homepage header: a white ring around the picture (decoded at 256 by 256,
// stored at most 512 by 512), or a person glyph while there is none.
class CreatorProfileAvatar final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorProfileAvatar(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    [[nodiscard]] const QString &url() const { return m_url; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_url;
    QPointer<ImageLoader> m_loader;
    bool m_requested = false;
};
