// kalnor.exe's icon is the resource Qt's window classes take for every window without an icon of
// its own (the notice, the message boxes): "IDI_ICON1", at the small and large icon sides.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(ProgramIcon, IsTheResourceQtsWindowClassesLoad) {
    const std::wstring exe =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/kalnor.exe")).toStdWString();
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "cannot load " << QString::fromStdWString(exe).toStdString();
    EXPECT_NE(FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14)), nullptr) // RT_GROUP_ICON
        << "no icon group named IDI_ICON1";
    for (int side : {16, 20, 24, 32, 48, 256}) {
        auto* icon =
            static_cast<HICON>(LoadImageW(module, L"IDI_ICON1", IMAGE_ICON, side, side, 0));
        EXPECT_NE(icon, nullptr) << "at " << side << " px";
        ICONINFO info{};
        if (icon != nullptr && GetIconInfo(icon, &info)) {
            BITMAP bm{};
            GetObjectW(info.hbmColor, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, side);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        if (icon != nullptr)
            DestroyIcon(icon);
    }
    FreeLibrary(module);
}

} // namespace
