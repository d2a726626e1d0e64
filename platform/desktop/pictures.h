#pragma once
// The program's pictures (resources/<name>.svg, compiled in as ":/icons/<name>.svg"), with the
// sizes the windows show them at rendered once when the program is built. Showing a picture at
// such a size costs a copy of its pixels; the SVG renderer (a plug-in and a library that would
// add about a megabyte to the running program) is loaded only for a size that was not rendered.
// Where the SVG cannot be rendered (the Windows build has no renderer), such a size is scaled
// from the nearest rendered one: a picture is never empty.
#include <QIcon>
#include <QString>

#include <cstddef>
#include <span>

namespace kalnor::platform {

// The picture of that name; a null icon for a name with no picture.
QIcon Picture(const QString& name);

namespace detail {

// One picture at one size: premultiplied ARGB pixels as QImage holds them, row by row, packed
// by qCompress.
struct BakedPicture {
    const char* name;
    int size;
    const unsigned char* packed;
    std::size_t packedSize;
};

// Written by the build (kalnor_bakepictures).
std::span<const BakedPicture> BakedPictures();

} // namespace detail

} // namespace kalnor::platform
