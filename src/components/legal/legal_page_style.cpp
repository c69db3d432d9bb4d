/*
 * Gathers the colours and text styles of the legal screens from the light theme into one shared
 * object, and turns two of those colours into style sheets for the HTML view and the progress bar.
 * The set is filled on the first call of standard(); later calls return the same constant object.
 */
#include "components/legal/legal_page_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

QString LegalPageStyle::htmlViewStyleSheet() const
{
    // name() writes the colour as #rrggbb without its alpha, so a translucent ink would come out
    // opaque.
    return QStringLiteral("QTextBrowser { background: transparent; border: none; color: %1; }").arg(ink.name());
}

QString LegalPageStyle::progressBarStyleSheet() const
{
    return QStringLiteral("QProgressBar { background: transparent; border: none; }"
                          "QProgressBar::chunk { background-color: %1; }")
        .arg(accent.name());
}

const LegalPageStyle &LegalPageStyle::standard()
{
    // The local static runs this block once, even with several threads calling. It handles fonts,
    // so the application object must exist before the first call.
    static const LegalPageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        LegalPageStyle s;
        s.pageBackground = c.background;
        s.surface = c.surface;
        s.ink = c.text;
        s.muted = c.muted;
        s.accent = c.accent;
        s.error = c.error;
        s.highlight = c.accentPale;
        s.highlightBorder = nuvoWithAlpha(c.accent, 0.18);
        s.title = NuvoTextStyle::make(base, 24, 700, c.text, 1.25);
        s.effectiveDate = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        s.summaryHeading = NuvoTextStyle::make(base, 14, 600, c.accent);
        s.summary = NuvoTextStyle::make(base, 14, 400, c.text, 1.5);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text, 1.6);
        s.errorText = NuvoTextStyle::make(base, 14, 500, c.error, 1.4);
        s.declinedText = NuvoTextStyle::make(base, 14, 500, c.muted, 1.5);
        s.notice = NuvoTextStyle::make(base, 14, 400, c.muted, 1.5);
        s.cardTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        s.cardSubtitle = NuvoTextStyle::make(base, 13, 400, c.muted, 1.35);
        return s;
    }();
    return style;
}
