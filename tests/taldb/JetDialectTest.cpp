#include <gtest/gtest.h>
#include "taldb/JetDialect.h"
TEST(JetDialect, RewritesLiteral) {
  EXPECT_EQ("TIME >= '2024-01-02 03:04:05'", taldb::RewriteJetDates("TIME >= #2024-1-2 3:4:5#"));
}
