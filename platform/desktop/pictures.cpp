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

// The pixels of one baked size; null if they do not unpack to that size.
QImage unpacked(const detail::BakedPicture& b) {
    // Unpacked for this request only; the image keeps the pixels.
    auto* pixels = new QByteArray(qUncompress(b.packed, static_cast<qsizetype>(b.packedSize)));
    if (pixels->size() != static_cast<qsizetype>(b.size) * b.size * 4) {
        delete pixels;
        return {};
    }
    return QImage(
        reinterpret_cast<uchar*>(pixels->data()), b.size, b.size,
        static_cast<qsizetype>(b.size) * 4, QImage::Format_ARGB32_Premultiplied,
        [](void* data) { delete static_cast<QByteArray*>(data); }, pixels);
}

// Baked sizes first; any other from the SVG, loaded on the first such request; where the SVG
// cannot be rendered (no SVG renderer, as in the Windows build), the nearest baked size scaled.
// A picture never comes back empty.
class BakedIconEngine : public QIconEngine {
public:
    BakedIconEngine(QString name, std::vector<detail::BakedPicture> baked)
        : name_(std::move(name)), baked_(std::move(baked)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        QImage image;
        if (const detail::BakedPicture* b = find(side))
            image = unpacked(*b);
        if (image.isNull() && !svgMissing_) {
            QPixmap pm = svg().pixmap(QSize(side, side), mode, state);
            if (!pm.isNull())
                return pm;
            svgMissing_ = true;
        }
        if (image.isNull())
            image = nearestScaled(side);
        QPixmap pm = QPixmap::fromImage(image);
        if (mode != QIcon::Normal && !pm.isNull()) {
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
    const detail::BakedPicture* find(int side) const {
        for (const auto& b : baked_)
            if (b.size == side)
                return &b;
        return nullptr;
    }
    // Scaled from the smallest baked size at least as large, else from the largest: a picture
    // scaled down keeps its edges sharper than one scaled up.
    QImage nearestScaled(int side) const {
        const detail::BakedPicture* larger = nullptr; // the smallest at least that large
        const detail::BakedPicture* largest = nullptr;
        for (const auto& b : baked_) {
            if (b.size >= side && (larger == nullptr || b.size < larger->size))
                larger = &b;
            if (largest == nullptr || b.size > largest->size)
                largest = &b;
        }
        const detail::BakedPicture* from = larger != nullptr ? larger : largest;
        const QImage image = from != nullptr ? unpacked(*from) : QImage();
        return image.isNull()
                   ? image
                   : image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QIcon& svg() {
        if (!svg_)
            svg_ = QIcon(QStringLiteral(":/icons/") + name_ + QStringLiteral(".svg"));
        return *svg_;
    }

    QString name_;
    std::vector<detail::BakedPicture> baked_;
    std::optional<QIcon> svg_;
    bool svgMissing_ = false; // the SVG gave nothing once: it cannot be rendered here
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
