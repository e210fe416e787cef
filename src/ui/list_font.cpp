#include "list_font.h"

QFont ListFont() {
    // The cell (ascent plus descent) of Courier New is about 1.13 em, so the
    // em is 17 pixels. fontconfig maps the name to its metric twin,
    // Liberation Mono.
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(17);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}
