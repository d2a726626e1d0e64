/*
 * Serves icons from pixels packed into the program and falls back to the SVG resource for other
 * sizes. Picture gathers the baked sizes of one name and hands them to an icon engine, which QIcon
 * then owns. Each pixmap request looks for an exact size, unpacks it and applies the style's look
 * for modes other than normal; painting goes through the same path.
 */
#include "platform/desktop/pictures.h"

#include <QApplication>
#include <QByteArray>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <optional>
#include <vector>

namespace kalnor::platform {

namespace {

// Baked sizes first; anything else from the SVG, loaded on the first such request.
class BakedIconEngine : public QIconEngine {
public:
    BakedIconEngine(QString name, std::vector<detail::BakedPicture> baked)
        : name_(std::move(name)), baked_(std::move(baked)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const detail::BakedPicture* b = find(size);
        if (!b)
            return svg().pixmap(size, mode, state);
        // Unpacked for this request only; the pixmap keeps the pixels.
        auto* pixels =
            new QByteArray(qUncompress(b->packed, static_cast<qsizetype>(b->packedSize)));
        // Four bytes a pixel: a 16 pixel picture must unpack to 16 * 16 * 4 = 1024 bytes. Failed
        // unpacking gives an empty array, which also ends up at the SVG instead of an image
        // reading past its buffer.
        if (pixels->size() != static_cast<qsizetype>(b->size) * b->size * 4) {
            delete pixels;
            return svg().pixmap(size, mode, state);
        }
        // The image wraps the array without copying it, so the array must outlive this scope; the
        // cleanup function deletes it when the last image sharing it goes.
        const QImage image(
            reinterpret_cast<uchar*>(pixels->data()), b->size, b->size,
            static_cast<qsizetype>(b->size) * 4, QImage::Format_ARGB32_Premultiplied,
            [](void* data) { delete static_cast<QByteArray*>(data); }, pixels);
        QPixmap pm = QPixmap::fromImage(image);
        if (mode != QIcon::Normal) {
            // As an SVG picture is shown disabled or selected: the style derives it.
            QStyleOption option;
            option.palette = QApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(mode, pm, &option);
        }
        return pm;
    }

    // The pictures are square and scalable: the largest square that fits.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // A request for 32 x 20 gives 20 x 20.
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The lookup is in device pixels: a 16 x 16 rectangle at ratio 2 asks for the 32 pixel
        // picture.
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const auto& b : baked_)
            sizes.append(QSize(b.size, b.size));
        return sizes;
    }

    // Copies the descriptors but not the packed bytes they point to, which must outlive every
    // engine. The clone loads its own SVG if it needs one.
    QIconEngine* clone() const override { return new BakedIconEngine(name_, baked_); }
    QString key() const override { return QStringLiteral("kalnor-baked"); }

private:
    const detail::BakedPicture* find(const QSize& size) const {
        if (size.width() != size.height())
            return nullptr;
        for (const auto& b : baked_)
            if (b.size == size.width())
                return &b;
        return nullptr;
    }
    QIcon& svg() {
        if (!svg_)
            svg_ = QIcon(QStringLiteral(":/icons/") + name_ + QStringLiteral(".svg"));
        return *svg_;
    }

    QString name_;
    std::vector<detail::BakedPicture> baked_;
    std::optional<QIcon> svg_;
};

} // namespace

QIcon Picture(const QString& name) {
    std::vector<detail::BakedPicture> baked;
    for (const auto& b : detail::BakedPictures())
        if (name == QLatin1String(b.name))
            baked.push_back(b);
    // A name without a baked size gives a null icon, even if an SVG of that name exists.
    if (baked.empty())
        return QIcon();
    return QIcon(new BakedIconEngine(name, std::move(baked)));
}

} // namespace kalnor::platform
