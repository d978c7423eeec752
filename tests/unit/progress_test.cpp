#include "engine/progress_estimate.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Progress, ExpectedSizeIsReadFromTrimmedTextOrDefaults) {
    EXPECT_DOUBLE_EQ(expected_installed_size("505565303"), 505565303.0);
    EXPECT_DOUBLE_EQ(expected_installed_size(" 1e6\r\n"), 1e6);
    for (const char* bad : {"", "  ", "abc", "12abc", "0", "-5", "nan", "inf", "0x10", "+5",
                            "1e999", "1e-400", "5 5"})
        EXPECT_DOUBLE_EQ(expected_installed_size(bad), 500'000'000.0) << bad;
}

// The estimates are raw: following the package caps them (follow_package).
TEST(Progress, FreshInstallFollowsBytes) {
    EXPECT_DOUBLE_EQ(fresh_install_fraction(0, 1000), 0.0);
    EXPECT_DOUBLE_EQ(fresh_install_fraction(500, 1000), 0.5);
    EXPECT_DOUBLE_EQ(fresh_install_fraction(1010, 1000), 1.01);
}

TEST(Progress, UpdateFollowsTheTimeCurve) {
    EXPECT_DOUBLE_EQ(update_fraction(0), 0.0);
    EXPECT_NEAR(update_fraction(9), 0.632, 0.001);
    EXPECT_NEAR(update_fraction(18), 0.865, 0.001);
    EXPECT_NEAR(update_fraction(31.6), 0.97, 0.001);
    EXPECT_DOUBLE_EQ(update_fraction(1e9), 1.0);
}
