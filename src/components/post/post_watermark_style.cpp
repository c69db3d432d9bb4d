/*
 * Fills in the colours and text styles that the header's defaults leave open, taking them from the
 * light theme. The single instance is built on the first call and shared afterwards, so references
 * to it stay valid.
 */
#include "components/post/post_watermark_style.h"

#include "constants/theme/nuvo_theme.h"

const PostWatermarkStyle &PostWatermarkStyle::standard()
{
    static const PostWatermarkStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        PostWatermarkStyle s;
        s.background = c.surface;
        s.barrier = c.sheetBarrier;
        s.handle = c.outline;
        s.title = NuvoTextStyle::make(base, 17, 700, c.text);
        s.section = NuvoTextStyle::make(base, 15, 600, c.text);
        s.caption = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.error = NuvoTextStyle::make(base, 13, 500, c.error);
        s.scopeSelected = c.accent;
        s.scopeUnselected = c.faint;
        // Must match the background: the preview paints over its corners with this colour instead
        // of clipping the picture.
        s.previewCorner = c.surface;
        s.markOutline = QColor(0, 0, 0, 0xAA);
        s.markFill = QColor(255, 255, 255, 0xEB);
        return s;
    }();
    return style;
}
