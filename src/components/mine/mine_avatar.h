#pragma once

#include <QString>
#include <QWidget>

class NuvoNetworkImage;

// A circular avatar of the own profile: the picture at its address, or the default figure when there is none or
// it fails (object name "<key>" for the picture, "mine-profile-default-avatar" for the figure).
class MineAvatar final : public QWidget {
    Q_OBJECT

public:
    MineAvatar(const QString &url, int size, const QString &key, QWidget *parent = nullptr);

    [[nodiscard]] NuvoNetworkImage *image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    NuvoNetworkImage *m_image = nullptr;
};
