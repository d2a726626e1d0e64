#pragma once
// Where Qt speaks AT-SPI (Linux and other systems with D-Bus), the queries Qt's adaptor cannot
// answer safely are answered by the program: a range's extents (Qt's asks the text object for
// each offset from the start to the end given, which never ends for an end of INT_MAX and asks
// a long text for each of its characters), and an insertion's length is kept to the text given
// (Qt's makes the text that long first, gigabytes for INT_MAX). Everything else goes on to Qt.
// Seen only by accessible.cpp.

namespace kalnor::platform {

// Takes over Qt's accessibility objects on the accessibility bus, now if Qt has put them there,
// else when accessibility comes on. Each call after the first only looks again.
void AnswerAtSpiRanges();

} // namespace kalnor::platform
