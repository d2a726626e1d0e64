#pragma once
// Whether the SVG icon engine (the plug-in that draws a picture from its SVG) is in the process.
#include <QFile>

namespace kalnor::testing {

inline bool SvgRendererLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqsvgicon");
}

} // namespace kalnor::testing
