#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class QToolButton;

// The round mark at the top of a claim's progress: a check on pale green while the claim stands (waiting or in
// effect), an information sign on pale grey otherwise.
class CompanionClaimMark final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionClaimMark(bool standing, QWidget *parent = nullptr);

    [[nodiscard]] bool standing() const { return m_standing; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_standing;
};

// A note under the details of a request or a claim: its lines on a rounded box, pale green with an information
// sign beside them, or plain grey.
class CompanionClaimNote final : public QWidget {
    Q_OBJECT

public:
    enum class Tone { green, grey };

    CompanionClaimNote(QStringList lines, Tone tone, QWidget *parent = nullptr);

    [[nodiscard]] const QStringList &lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
    Tone m_tone;
};

// The body of a claim page: content that scrolls down only, over the page's background.
[[nodiscard]] QScrollArea *companionClaimScroll(QWidget *content);
