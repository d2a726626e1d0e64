/*
 * Registers fallback families with Qt for the two Windows font names, so that a font requested by
 * either name resolves to an installed face.
 */
#include "platform/desktop/fonts.h"

#include <QFont>
#include <QStringList>

namespace kalnor::platform {

void InstallFontSubstitutions() {
    const QStringList gothic = {QStringLiteral("IPAGothic"),
                                QStringLiteral("Noto Sans Mono CJK JP"),
                                QStringLiteral("Noto Sans CJK JP")};
    const QStringList mincho = {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho"),
                                QStringLiteral("Noto Serif CJK JP")};
    // Qt tries substitutes in list order, so earlier names win.
    QFont::insertSubstitutions(kGothic, gothic);
    QFont::insertSubstitutions(kPMincho, mincho);
}

} // namespace kalnor::platform
