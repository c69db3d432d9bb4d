#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The ground of a profile header: white, with a built-in profile theme over it (fitted to the width, aligned to
// the top right), and the header's content on top. The "default" theme, an unknown id or a picture that cannot
// be loaded leave the white alone.
class ProfileThemeSurface : public QWidget {
    Q_OBJECT

public:
    explicit ProfileThemeSurface(QWidget *child = nullptr, QWidget *parent = nullptr);

    void setTheme(const QString &themeId, bool preview);
    [[nodiscard]] const QString &themeId() const { return m_themeId; }
    [[nodiscard]] bool isPreview() const { return m_preview; }
    [[nodiscard]] bool hasThemeImage() const { return !m_image.isNull(); }
    // "theme-preview-" and the id inside a preview, "membership-effective-theme" otherwise; empty while no theme
    // picture is drawn.
    [[nodiscard]] QString themeKey() const;
    [[nodiscard]] QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_themeId = QStringLiteral("default");
    bool m_preview = false;
    QImage m_image;
    QWidget *m_child = nullptr;
};
