/*
 * Holds one empty test, which passes once it builds and runs.
 */
#include <gtest/gtest.h>
TEST(A11yPlaceholder, Builds) {}
