#include <gtest/gtest.h>
#include "taldb/TalDB.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/SqliteFile.h"
TEST(TalDBSmoke, Opens) {
  std::string d = tstest::FreshDir("taldb_smoke");
  tsgen::SqliteFile f;
  ASSERT_TRUE(f.Create(d + "a.mdb")) << f.Error();
  ASSERT_TRUE(f.Exec("CREATE TABLE DATA_REGISTER01 (ID INTEGER, TIME DATETIME, CONTENT TEXT)")) << f.Error();
  ASSERT_TRUE(f.Exec("INSERT INTO DATA_REGISTER01 VALUES (2, '2024-01-02 03:04:05', 'b'), (1, '2024-01-02 03:04:06', 'a')")) << f.Error();
  f.Close();
  CTalDB db;
  ASSERT_TRUE(db.SetAccessProvider((d + "a.mdb").c_str(), "DATA_REGISTER01", ""));
  db.SetSort("ID");
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1)) << db.GetLastError();
  EXPECT_EQ(2, db.GetRecordCount());
  VARIANT v; VariantInit(&v);
  ASSERT_TRUE(db.GetFieldValue("CONTENT", &v));
  EXPECT_EQ(VT_BSTR, v.vt);
  EXPECT_STREQ(L"a", v.bstrVal);
  VariantClear(&v);
}
