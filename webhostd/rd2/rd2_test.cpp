#include "rd2/rd2.h"

#include <gtest/gtest.h>

TEST(EventLoop, Builds) {}
