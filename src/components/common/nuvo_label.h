#pragma once

#include <QLabel>

#include <memory>

class NuvoWrappedText;
class QTextDocument;

// The kit's label, and the only one the client builds: it shows its text as plain text. QLabel's own default
// (Qt::AutoText) renders any text that merely looks like markup, so a name, a bio or a message from the server or
// another user could restyle the screen or make the client read a local file (`<img src=...>`).
//
// With word wrap on, its lines break by the kit's one rule (NuvoWrappedText): at word boundaries, and inside a word
// that does not fit, where QLabel would let a link or a long run of letters without spaces run out of the label
// and would ask to be as wide as that word. A plain label lays out, measures and draws its lines itself; a label of
// markup or of selectable text keeps QLabel's text control, whose document is kept in the same rule.
class NuvoLabel : public QLabel {
    Q_OBJECT

public:
    explicit NuvoLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    explicit NuvoLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~NuvoLabel() override;

    // A plain wrapping label shows at most this many lines (0, the default: all of them), the last one cut with an
    // ellipsis where the text goes on, and asks for no more height; text() stays the whole text.
    void setMaximumLines(int lines);
    [[nodiscard]] int maximumLines() const { return m_maxLines; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What QLabel lays its text control's document out again for, setting word-boundary wrapping as it does.
    struct DocumentInputs {
        const QTextDocument *document = nullptr;
        QString text;
        int alignment = 0;
        int margin = 0;
        int indent = 0;
        int format = 0;
        int interaction = 0;
        bool wrap = false;
        const QWidget *buddy = nullptr;

        friend bool operator==(const DocumentInputs &, const DocumentInputs &) = default;
    };

    [[nodiscard]] bool drawsOwnLines() const;
    // What QLabel adds around its text: margin, indent and contents margins.
    [[nodiscard]] QSize textExtras() const;
    [[nodiscard]] QTextDocument *textDocument() const;
    // QLabel's size for a width (-1: the preferred size, 0: the narrowest), of the lines this label draws.
    [[nodiscard]] QSize ownSizeForWidth(int width) const;
    [[nodiscard]] const NuvoWrappedText &lines() const;
    // The text as drawn in lines of that width: cut to the maximum lines.
    [[nodiscard]] QString shownText(int width) const;
    void keepDocumentWrap() const;

    mutable std::unique_ptr<NuvoWrappedText> m_lines;
    mutable DocumentInputs m_documentInputs;
    mutable bool m_documentStale = true;
    int m_maxLines = 0;
};

// Turns `label` to rich text, for markup the client builds itself (links, emphasis, line height) in which every
// outside text was escaped (`toHtmlEscaped`). The one way a label shows markup, so each such label is named here.
void nuvoUseOwnMarkup(QLabel *label);

// The tooltip that shows `text` literally. Qt renders a tooltip as rich text when it looks like markup, so text
// from the server or another user is handed to setToolTip and QToolTip through this; other text is unchanged.
[[nodiscard]] QString nuvoPlainToolTip(const QString &text);
