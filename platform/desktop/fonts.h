#pragma once
// The window's fonts are named "ＭＳ ゴシック" and "ＭＳ Ｐ明朝"; on Linux they resolve to the
// Gothic and Mincho faces of Debian's Japanese fonts.
#include <QString>

namespace kalnor::platform {

inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kPMincho = QStringLiteral("ＭＳ Ｐ明朝");

void InstallFontSubstitutions();

} // namespace kalnor::platform
