#pragma once

#include <QString>
#include <QWidget>

class NuvoNetworkImage;

// The round picture of a public profile, cropped to cover, or the first character of the name on a pale disc
// while there is none (or it fails).
class PublicUserProfileAvatar final : public QWidget {
    Q_OBJECT

public:
    PublicUserProfileAvatar(const QString &url, const QString &displayName, QWidget *parent = nullptr);

    // The first grapheme of the trimmed name, or a figure when the name is blank.
    [[nodiscard]] static QString fallbackGlyph(const QString &displayName);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    NuvoNetworkImage *m_image = nullptr;
};
