// Every picture at every size a window or the notification area may ask for, at any scale: never
// an empty one, also where there is no SVG renderer (the Windows build).
#include "platform/desktop/pictures.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using kalnor::platform::Picture;

namespace {

// Whether anything is drawn: the pictures have no wholly transparent size.
bool drawn(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

TEST(PictureSizes, EveryPictureAtEverySideFrom16To256IsDrawnAtThatSide) {
    for (const char* name : {"kalnor", "hizuke", "menu", "date", "paste", "copy"}) {
        SCOPED_TRACE(name);
        const QIcon icon = Picture(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
        for (int side = 16; side <= 256; ++side) {
            const QPixmap pm = icon.pixmap(QSize(side, side), 1.0);
            ASSERT_FALSE(pm.isNull()) << "at " << side << " px";
            EXPECT_EQ(pm.size(), QSize(side, side)) << "at " << side << " px";
            if (!drawn(pm.toImage()))
                ADD_FAILURE() << "nothing drawn at " << side << " px";
        }
    }
}

// As the notification area and the title bar ask at 125 % ... 300 %: the small-icon side, times
// the scale when the caller does not give one; the window's large icon at its own side.
TEST(PictureSizes, ScaledRequestsGivePixelsForTheScale) {
    const QIcon icon = Picture(QStringLiteral("kalnor"));
    const struct {
        int side;
        qreal ratio;
    } asks[] = {{20, 1.25}, {24, 1.5}, {28, 1.75}, {36, 2.25}, {40, 2.5},
                {48, 3.0},  {56, 1.0}, {96, 1.0},  {16, 3.0},  {30, 1.0}};
    for (const auto& a : asks) {
        const QPixmap pm = icon.pixmap(QSize(a.side, a.side), a.ratio);
        const int pixels = qRound(a.side * a.ratio);
        EXPECT_EQ(pm.size(), QSize(pixels, pixels)) << a.side << " px at " << a.ratio;
        EXPECT_TRUE(drawn(pm.toImage())) << a.side << " px at " << a.ratio;
    }
    // Not square: the largest square that fits, as actualSize says.
    EXPECT_EQ(icon.pixmap(QSize(50, 30), 1.0).size(), QSize(30, 30));
    EXPECT_EQ(icon.actualSize(QSize(50, 30)), QSize(30, 30));
}

TEST(PictureSizes, DisabledAtAnUnrenderedSideIsDerivedToo) {
    const QIcon icon = Picture(QStringLiteral("copy"));
    const QPixmap disabled = icon.pixmap(QSize(37, 37), 1.0, QIcon::Disabled);
    ASSERT_EQ(disabled.size(), QSize(37, 37));
    EXPECT_NE(disabled.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              icon.pixmap(QSize(37, 37), 1.0)
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

} // namespace
