#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class NuvoLabel;
class QVBoxLayout;
struct SessionStartupGateStyle;

// A page of the start-up gate: the theme's background holding a centred column, the brand mark above the page's
// own content. The column is as wide as the page less its padding, at most the message's width, so a wrapped
// message gets a real width and the height its lines need: a label placed with an alignment would keep its
// one-line size hint.
class StartupGatePage final : public QWidget {
public:
    StartupGatePage(const SessionStartupGateStyle &style, const QString &name, QWidget *parent = nullptr);

    // The page a gate shows while its loader runs: the brand mark and the spinner below it. The application's
    // first window draws the same page before any gate exists.
    [[nodiscard]] static StartupGatePage *spinner(const SessionStartupGateStyle &style, QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *column() const { return m_column; }
    // A failure's message below the mark, as plain text in the style's font and colour: the full column width,
    // centred inside it and wrapped onto as many lines as it needs.
    NuvoLabel *addMessage(const QString &name, const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumn();

    int m_padding;
    int m_columnMaxWidth;
    QColor m_messageColor;
    QFont m_messageFont;
    QVBoxLayout *m_outer = nullptr;
    QVBoxLayout *m_column = nullptr;
};
