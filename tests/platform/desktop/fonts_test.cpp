// The window's font names resolve to Japanese faces that are installed, not to a fallback.
#include "platform/desktop/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(Fonts, EachNameResolvesToAnInstalledFaceOfItsKind) {
    kalnor::platform::InstallFontSubstitutions();
    const QStringList installed = QFontDatabase::families();
    const struct {
        const QString& name;
        QStringList faces; // what may stand in for it, first choice first
    } cases[] = {
        {kalnor::platform::kGothic, QFont::substitutes(kalnor::platform::kGothic)},
        {kalnor::platform::kPMincho, QFont::substitutes(kalnor::platform::kPMincho)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_FALSE(c.faces.isEmpty());
        // The first substitute that is installed is the face drawn.
        QString expected;
        for (const QString& face : c.faces) {
            if (installed.contains(face, Qt::CaseInsensitive)) {
                expected = face;
                break;
            }
        }
        ASSERT_FALSE(expected.isEmpty())
            << "none of " << c.faces.join(", ").toStdString() << " is installed";
        const QFontInfo drawn(QFont(c.name, 12));
        EXPECT_EQ(drawn.family().toLower().toStdString(), expected.toLower().toStdString());
        // A Japanese face: it has the glyphs of the window's texts.
        EXPECT_TRUE(
            QFontDatabase::writingSystems(drawn.family()).contains(QFontDatabase::Japanese));
    }
}

} // namespace
