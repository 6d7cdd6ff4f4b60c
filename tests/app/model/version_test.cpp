/*
 * Pins the product name and the version to their exact texts.
 */
#include <gtest/gtest.h>

#include "app/model/version.h"

TEST(Version, ProductNameAndVersion) {
    EXPECT_EQ(malvek::PRODUCT_NAME, QStringLiteral("Malvek"));
    EXPECT_EQ(malvek::APP_VERSION, QStringLiteral("1.6.1"));
}
