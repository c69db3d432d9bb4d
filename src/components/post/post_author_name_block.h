#pragma once

#include <QString>
#include <QWidget>

// The painted name block of PostAuthorHeader: the name cut with an ellipsis, the verified mark right after it,
// and the subtitle below, each on one line.
class PostAuthorNameBlock final : public QWidget {
    Q_OBJECT

public:
    explicit PostAuthorNameBlock(QWidget *parent = nullptr);

    void setName(const QString &name);
    [[nodiscard]] const QString &name() const { return m_name; }
    void setSubtitle(const QString &subtitle);
    [[nodiscard]] const QString &subtitle() const { return m_subtitle; }
    void setVerified(bool verified);
    [[nodiscard]] bool isVerified() const { return m_verified; }

    // The texts as drawn at the current width.
    [[nodiscard]] QString shownName() const;
    [[nodiscard]] QString shownSubtitle() const;
    // Where the verified mark is drawn; empty when there is none.
    [[nodiscard]] QRect verifiedRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int nameLineHeight() const;
    [[nodiscard]] int subtitleLineHeight() const;
    [[nodiscard]] int nameRoom() const;

    QString m_name;
    QString m_subtitle;
    bool m_verified = false;
};
