// Build tool: renders SVG pictures at given sizes into a C++ source of premultiplied ARGB pixels
// (see platform/desktop/pictures.h). Rendered as the SVG icon engine renders them, so that a baked
// size shows exactly what the SVG would.
//   kalnor_bakepictures OUTPUT.cpp NAME=SIZE,SIZE,...=FILE.svg ...
//   kalnor_bakepictures --ico OUTPUT.ico SIZE,SIZE,... FILE.svg   (a Windows icon of PNG images)
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "kalnor_bakepictures: %s\n", qPrintable(why));
    return 1;
}

QImage render(QSvgRenderer& renderer, int size) {
    QImage image(QSize(size, size), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

void putLE(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// An .ico file: a directory of the sizes, each image stored as PNG (as Windows Vista and later
// read them).
int writeIco(const QString& output, const QString& sizes, const QString& svg) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return fail(QStringLiteral("no SVG picture in ") + svg);
    QList<QByteArray> pngs;
    QList<int> sides;
    for (const QString& s : sizes.split(QLatin1Char(','))) {
        const int size = s.toInt();
        if (size <= 0 || size > 256)
            return fail(QStringLiteral("bad icon size ") + s);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        render(renderer, size).convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
        pngs.append(png);
        sides.append(size);
    }
    QByteArray ico;
    putLE(ico, 0, 2);
    putLE(ico, 1, 2); // an icon
    putLE(ico, static_cast<quint32>(pngs.size()), 2);
    quint32 offset = 6 + 16 * static_cast<quint32>(pngs.size());
    for (qsizetype i = 0; i < pngs.size(); ++i) {
        putLE(ico, static_cast<quint32>(sides[i] & 0xff), 1); // 256 is written as 0
        putLE(ico, static_cast<quint32>(sides[i] & 0xff), 1);
        putLE(ico, 0, 1); // no palette
        putLE(ico, 0, 1);
        putLE(ico, 1, 2);  // planes
        putLE(ico, 32, 2); // bits per pixel
        putLE(ico, static_cast<quint32>(pngs[i].size()), 4);
        putLE(ico, offset, 4);
        offset += static_cast<quint32>(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        ico.append(png);
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.commit())
        return fail(QStringLiteral("cannot write ") + output);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--ico"))
        return writeIco(args[2], args[3], args[4]);
    if (args.size() < 3)
        return fail(QStringLiteral("usage: OUTPUT.cpp NAME=SIZE,...=FILE.svg ..."));

    QString arrays, table;
    QTextStream a(&arrays), t(&table);
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QStringList spec = args[i].split(QLatin1Char('='));
        if (spec.size() != 3)
            return fail(QStringLiteral("not NAME=SIZES=FILE: ") + args[i]);
        const QString& name = spec[0];
        QSvgRenderer renderer(spec[2]);
        if (!renderer.isValid())
            return fail(QStringLiteral("no SVG picture in ") + spec[2]);
        for (const QString& s : spec[1].split(QLatin1Char(','))) {
            bool ok = false;
            const int size = s.toInt(&ok);
            if (!ok || size <= 0)
                return fail(QStringLiteral("bad size ") + s);
            QSize actual = renderer.defaultSize();
            actual.scale(size, size, Qt::KeepAspectRatio);
            if (actual != QSize(size, size))
                return fail(spec[2] + QStringLiteral(" is not square"));
            const QImage image = render(renderer, size);

            // Compressed: only the pictures shown are unpacked, so the others (the date dialog's,
            // the sizes of other screens) cost the running program no memory.
            QByteArray pixels;
            for (int y = 0; y < size; ++y)
                pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)),
                              static_cast<qsizetype>(size) * 4);
            const QByteArray packed = qCompress(pixels, 9);
            const QString id = QStringLiteral("k_%1_%2").arg(name).arg(size);
            a << "const unsigned char " << id << "[] = {";
            for (qsizetype k = 0; k < packed.size(); ++k)
                a << ((k % 16) ? " " : "\n    ") << "0x"
                  << QString::number(static_cast<unsigned char>(packed[k]), 16) << ",";
            a << "\n};\n";
            t << "    {\"" << name << "\", " << size << ", " << id << ", sizeof " << id << "},\n";
        }
    }

    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write ") + args[1]);
    QTextStream o(&out);
    o << "// Written by kalnor_bakepictures when the program is built; not to be edited.\n"
      << "#include \"platform/desktop/pictures.h\"\n\n"
      << "namespace kalnor::platform::detail {\n\nnamespace {\n\n"
      << arrays << "\nconst BakedPicture kBaked[] = {\n"
      << table << "};\n\n} // namespace\n\n"
      << "std::span<const BakedPicture> BakedPictures() {\n    return kBaked;\n}\n\n"
      << "} // namespace kalnor::platform::detail\n";
    o.flush();
    if (!out.commit())
        return fail(QStringLiteral("cannot write ") + args[1]);
    return 0;
}
