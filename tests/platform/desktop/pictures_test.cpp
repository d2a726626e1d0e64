// The pictures: at a baked size exactly what the SVG renders, without loading the SVG renderer;
// at any other size rendered from the SVG.
#include "platform/desktop/pictures.h"

#include "tests/common/svgrenderer.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using kalnor::platform::Picture;

namespace {

QImage rendered(const QString& name, int size) {
    QSvgRenderer renderer(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

QImage shown(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(PicturesTest, BakedSizesShowTheSvgExactlyAndNeedNoSvgEngine) {
    const std::pair<const char*, std::vector<int>> pictures[] = {
        {"menu", {16, 17, 22, 23, 27, 29, 32, 34}},  {"date", {16, 17, 22, 23, 27, 29, 32, 34}},
        {"paste", {16, 17, 22, 23, 27, 29, 32, 34}}, {"copy", {16, 17, 22, 23, 27, 29, 32, 34}},
        {"kalnor", {16, 22, 24, 32, 48, 64, 128}},   {"hizuke", {16, 22, 24, 32, 48, 64, 128}}};
    for (const auto& [name, sizes] : pictures) {
        SCOPED_TRACE(name);
        const QIcon icon = Picture(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
        QList<QSize> expected;
        for (int size : sizes) {
            expected.append(QSize(size, size));
            EXPECT_EQ(shown(icon, size), rendered(QString::fromLatin1(name), size))
                << "at " << size << " px";
        }
        EXPECT_EQ(icon.availableSizes(), expected);
        // Asking what a size would give (the notification area does) renders nothing.
        EXPECT_EQ(icon.actualSize(QSize(30, 40)), QSize(30, 30));
    }
    EXPECT_FALSE(kalnor::testing::SvgRendererLoaded());

    // Any other size comes from the SVG, as it would without baking.
    EXPECT_EQ(shown(Picture(QStringLiteral("menu")), 41), rendered(QStringLiteral("menu"), 41));
    EXPECT_TRUE(kalnor::testing::SvgRendererLoaded());
}

TEST(PicturesTest, DisabledIsDerivedByTheStyleAndUnknownNamesHaveNoPicture) {
    const QIcon icon = Picture(QStringLiteral("copy"));
    const QImage disabled = icon.pixmap(QSize(17, 17), QIcon::Disabled).toImage();
    EXPECT_NE(disabled.convertToFormat(QImage::Format_ARGB32_Premultiplied), shown(icon, 17));
    EXPECT_EQ(disabled.size(), QSize(17, 17));
    EXPECT_TRUE(Picture(QStringLiteral("nothing")).isNull());
}

// Every picture the windows load by resource path, as its SVG: square, and painting enough at
// the buttons' and the notification area's sizes. Each case runs in a process of its own, so
// rendering here does not load the renderer for the case above.
TEST(PicturesTest, EveryPictureIsASquareSvgThatPaintsAtButtonAndTraySizes) {
    const char* const pictures[] = {
        ":/icons/menu.svg", ":/icons/date.svg",   ":/icons/paste.svg",
        ":/icons/copy.svg", ":/icons/kalnor.svg", ":/icons/hizuke.svg",
    };
    // Share of pixels that are not fully transparent when rendered at size x size.
    const auto coverage = [](QSvgRenderer& renderer, int size) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        int painted = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                painted += qAlpha(image.pixel(x, y)) != 0;
        return double(painted) / (size * size);
    };
    for (const char* path : pictures) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(QFile::exists(QString::fromLatin1(path)));
        QSvgRenderer renderer{QString::fromLatin1(path)};
        ASSERT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.defaultSize().width(), renderer.defaultSize().height());
        // A picture that renders to almost nothing (broken path data, an element Qt's SVG
        // profile ignores) would leave an empty button.
        for (int size : {16, 23, 48})
            EXPECT_GT(coverage(renderer, size), 0.3) << "at " << size << " px";
    }
}
