#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

class MembershipDecorationState;
class QLabel;
class QToolButton;

// What the identity block shows; the header that holds it builds the avatar and the lines above the ID.
struct MineIdentityBlockContent final {
    QWidget *avatar = nullptr; // framed by the caller
    QList<std::pair<QWidget *, Qt::Alignment>> lines; // above the CoBo_ID line, in order
    QString coboId; // empty: no CoBo_ID line and no QR button
    QString bio;
    QString keyPrefix; // "mine-profile": keys "mine-profile-cobo-id", "-qr-entry", "-bio"
};

// The identity both mine headers show: the avatar beside a column of the caller's lines and the CoBo_ID line
// with its copy tap, the QR button at the row's end (both only with an ID), then the member badge and the bio
// of at most two lines.
class MineIdentityBlock final : public QWidget {
    Q_OBJECT

public:
    MineIdentityBlock(MineIdentityBlockContent content, std::shared_ptr<MembershipDecorationState> decoration,
        QWidget *parent = nullptr);

    [[nodiscard]] QLabel *bio() const { return m_bio; }
    // Null without a CoBo ID.
    [[nodiscard]] QToolButton *qrButton() const { return m_qr; }

Q_SIGNALS:
    void copyRequested();
    void qrRequested();

private:
    QLabel *m_bio = nullptr;
    QToolButton *m_qr = nullptr;
};
