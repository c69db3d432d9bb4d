#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// One question of the FAQ: a row with the question that opens and closes its answer.
class HelpFaqRow final : public QWidget {
    Q_OBJECT

public:
    HelpFaqRow(const QString &question, const QString &answer, QWidget *parent = nullptr);

    [[nodiscard]] QString question() const;
    [[nodiscard]] bool expanded() const;
    [[nodiscard]] QToolButton *header() const { return m_header; }
    [[nodiscard]] QLabel *answerLabel() const { return m_answer; }

private:
    QToolButton *m_header = nullptr;
    QLabel *m_answer = nullptr;
};
