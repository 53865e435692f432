/*
 * Creates a database file, creates a table and inserts a row through one open object, then closes
 * it and checks that the file exists.
 */
#include <gtest/gtest.h>
#include "tools/gen/SqliteFile.h"
#include "tests/support/TestSupport.h"
TEST(SqliteFile, CreatesDatabaseThroughOdbc) {
  std::string d = tstest::FreshDir("sqlitefile");
  tsgen::SqliteFile f;
  ASSERT_TRUE(f.Create(d + "a.mdb")) << f.Error();
  ASSERT_TRUE(f.Exec("CREATE TABLE T (ID INTEGER, TIME DATETIME)")) << f.Error();
  ASSERT_TRUE(f.Exec("INSERT INTO T VALUES (1, '2024-01-02 03:04:05')")) << f.Error();
  f.Close();
  EXPECT_TRUE(tstest::FileExists(d + "a.mdb"));
}
