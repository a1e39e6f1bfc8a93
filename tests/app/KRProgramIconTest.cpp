// The program's own window icon: the picture the build draws with the skin
// becomes every window's icon; a missing picture changes nothing.

#include "app/KRProgramIcon.h"

#include "KRUITestEnv.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KRProgramIconTest, TheDrawnPictureBecomesTheWindowsIcon) {
    ensureQtApplication();
    const std::string images = std::string(LOFTAN_BUILT_RESOURCES_DIR) + "/images";
    const QImage picture(QString::fromStdString(images + "/" + KRProgramIcon::s_fileName));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(64, 64));
    // Drawn, not empty: the plate's centre and its corner differ.
    EXPECT_NE(picture.pixel(32, 40), picture.pixel(0, 0));

    QGuiApplication::setWindowIcon(QIcon());
    EXPECT_FALSE(KRProgramIcon::install(KRStringW("/nonexistent/images")));
    EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
    EXPECT_TRUE(KRProgramIcon::install(KRStringW(images.c_str())));
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    EXPECT_EQ(QGuiApplication::windowIcon().availableSizes().value(0), QSize(64, 64));
    QGuiApplication::setWindowIcon(QIcon());
}

}  // namespace
