#pragma once

#include "components/membership/membership_frame_geometry.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

class MembershipFrameImage;

// An avatar of side `size` with a built-in frame around it: the frame's opening is 99 % of the avatar and
// centred on it. The overlay (a verification mark) is drawn above the frame, at the geometry it had when handed
// in, in the avatar's coordinates. With reserveFrameSpace the view is large enough for the whole frame;
// otherwise it is the avatar's square and frame and overlay are drawn beside it, above its siblings, so they may
// overflow it without taking space.
class MembershipFramedAvatar : public QWidget {
    Q_OBJECT

public:
    MembershipFramedAvatar(int size, QWidget *child, QWidget *overlay, QString frameKey, bool reserveFrameSpace,
        QWidget *parent = nullptr);
    ~MembershipFramedAvatar() override;

    void setFrameId(const std::optional<QString> &frameId);
    [[nodiscard]] const std::optional<QString> &frameId() const { return m_frameId; }
    [[nodiscard]] int avatarSize() const { return m_size; }
    // Where the frame sits in the avatar's coordinates; none without a known frame.
    [[nodiscard]] const std::optional<MembershipFrameGeometry> &geometry() const { return m_geometry; }
    // The empty space around the avatar's square (only with reserveFrameSpace and a known frame).
    [[nodiscard]] QMargins frameSpace() const { return m_space; }
    [[nodiscard]] MembershipFrameImage *frameImage() const;
    [[nodiscard]] QWidget *child() const { return m_child; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    [[nodiscard]] QWidget *satelliteHost() const;

    int m_size;
    bool m_reserveFrameSpace;
    std::optional<QString> m_frameId;
    std::optional<MembershipFrameGeometry> m_geometry;
    QMargins m_space;
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_overlay;
    QRect m_overlayRect;
    QPointer<MembershipFrameImage> m_frame;
};
