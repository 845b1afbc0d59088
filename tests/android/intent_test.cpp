#include "android/intent.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Intent, ExtrasReadBackOnlyAsTheirOwnType) {
  android::Intent intent("com.example.ACTION");
  intent.setPackage("com.example").putExtra("reason", "vr_gaze_exit").putExtra("started", std::int64_t{1234567890123});
  EXPECT_EQ(intent.getAction(), "com.example.ACTION");
  EXPECT_EQ(intent.getPackage(), "com.example");
  EXPECT_EQ(intent.getLongExtra("started", 0), 1234567890123);
  EXPECT_EQ(intent.getStringExtra("reason"), "vr_gaze_exit");
  // Missing, or of another type: the default (or null), as Android gives it.
  EXPECT_EQ(intent.getLongExtra("missing", -7), -7);
  EXPECT_EQ(intent.getLongExtra("reason", 5), 5);
  EXPECT_EQ(intent.getStringExtra("started"), std::nullopt);
  intent.putExtra("started", "later");
  EXPECT_EQ(intent.getLongExtra("started", 0), 0);
}

}  // namespace
