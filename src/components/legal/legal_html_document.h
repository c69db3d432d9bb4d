#pragma once

#include <QWidget>

class LegalHtmlView;

// One legal HTML text, isolated and drawn in the legal HTML view.
class LegalHtmlDocument final : public QWidget {
    Q_OBJECT

public:
    explicit LegalHtmlDocument(const QString &html, QWidget *parent = nullptr);

    [[nodiscard]] LegalHtmlView *view() const { return m_view; }

private:
    LegalHtmlView *m_view = nullptr;
};
