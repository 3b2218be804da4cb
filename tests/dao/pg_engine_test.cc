// The PostgreSQL engine: the text sent to the server, the names shown, opening, and the DAO
// errors of the server's failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include "dao/dao_errors.h"
#include "dao/dao_test_util.h"
#include "dao/engine/engine.h"
#include "dao/engine/postgres/pg_sql.h"
#include "support/pg_server.h"

using namespace kiv;
using namespace kiv::dao;
using kivtest::ErrorRaisedBy;
using kivtest::NumberRaisedBy;

namespace {

TEST(PgServerSql, MarksBecomeNumberedAndStatementsAreTakenOneAtATime) {
  struct Case {
    const char* sql;
    const char* text;
    size_t used;
    bool blank;
    bool read_only;
  };
  const Case cases[] = {
      {"SELECT ?1, ?2", "SELECT $1, $2", 13, false, true},
      {"UPDATE t SET a = ?, b = ? WHERE c = ?", "UPDATE t SET a = $1, b = $2 WHERE c = $3", 37,
       false, false},
      {"DELETE FROM t WHERE k = ?2 AND v = ?", "DELETE FROM t WHERE k = $2 AND v = $3", 36, false,
       false},
      {"SELECT '?;' AS \"a?\" FROM t WHERE x = ?", "SELECT '?;' AS \"a?\" FROM t WHERE x = $1", 38,
       false, true},
      {"DELETE FROM t; SELECT 1", "DELETE FROM t", 14, false, false},
      {"  -- nothing but a comment\n", "  \n", 27, true, false},
      {"with x as (select 1) select * from x", "with x as (select 1) select * from x", 36, false,
       true},
      {R"(SELECT "Key" FROM "PARMS" WHERE v = 'ABC')",
       R"(SELECT "key" FROM "parms" WHERE v = 'ABC')", 41, false, true},
  };
  for (const Case& c : cases) {
    size_t used = 0;
    const auto out = engine::postgres::ToServerSql(c.sql, &used);
    EXPECT_EQ(out.text, c.text) << c.sql;
    EXPECT_EQ(used, c.used) << c.sql;
    EXPECT_EQ(out.blank, c.blank) << c.sql;
    if (!c.blank) {
      EXPECT_EQ(out.read_only, c.read_only) << c.sql;
    }
  }
}

TEST(PgNames, ServerNamesAreUrisAndArShownWithoutTheirPassword) {
  const std::pair<const char*, const char*> shown[] = {
      {"postgresql://kiv:s3cret@db.example:5433/log?sslmode=require",
       "postgresql://kiv@db.example:5433/log?sslmode=require"},
      {"postgres:///log?host=/tmp/x&password=s3cret&user=kiv",
       "postgres:///log?host=/tmp/x&user=kiv"},
      {"postgresql://a:b@c@h/db?password=d", "postgresql://a@h/db"},
      {"postgresql://kiv@h/log", "postgresql://kiv@h/log"},
      {"/var/log/kiv:secret@x.db", "/var/log/kiv:secret@x.db"},
  };
  for (const auto& [name, expected] : shown) EXPECT_EQ(engine::ShownName(name), expected) << name;
  EXPECT_TRUE(engine::IsServerName("POSTGRESQL://h/d"));
  EXPECT_TRUE(engine::IsServerName("postgres://h/d"));
  EXPECT_FALSE(engine::IsServerName("/tmp/postgresql://h/d"));
  EXPECT_FALSE(engine::IsServerName("events.mdb"));
}

class PgServer : public ::testing::Test {
 protected:
  void SetUp() override {
    KIV_REQUIRE_PG_SERVER();
    uri_ = *kivtest::PgTestUri();
  }
  // The test server's database as the role `user` with `extra` query parameters.
  std::string Uri(const std::string& database, const std::string& extra) const {
    return "postgresql:///" + database + "?host=" + kivtest::PgSocketDir() + extra;
  }
  std::shared_ptr<Database> Open() {
    return kivtest::Engine()->OpenDatabase(FromUtf8(uri_), false, false);
  }
  std::string uri_;
};

TEST_F(PgServer, ExecuteRunsEachStatementAndServerFailuresGiveDaoErrors) {
  auto db = Open();
  db->Execute(
      u"DROP TABLE IF EXISTS pg_exec; "
      u"CREATE TABLE pg_exec (a int NOT NULL, b text UNIQUE, c text CHECK (c <> '')); "
      u"INSERT INTO pg_exec VALUES (1, 'x', 'y'), (2, 'z', 'w')",
      dbFailOnError);
  EXPECT_EQ(db->RecordsAffected(), 2);
  const std::pair<const char16_t*, int32_t> failures[] = {
      {u"INSERT INTO pg_exec VALUES (3, 'x', 'q')", kDaoDuplicate},
      {u"INSERT INTO pg_exec VALUES (NULL, 'k', 'q')", kDaoRequired},
      {u"INSERT INTO pg_exec VALUES (4, 'm', '')", kDaoZeroLength},
      {u"INSERT INTO pg_exec VALUES ('four', 'm', 'n')", kDaoConversion},
      {u"SELEC 1", kDaoInvalidStatement},
      {u"INSERT INTO pg_exec VALUES (5, 'n' 'o')", kDaoSyntaxInsert},
  };
  for (const auto& [sql, number] : failures) {
    EXPECT_EQ(NumberRaisedBy([&] { db->Execute(sql, dbFailOnError); }), number) << ToUtf8(sql);
  }
  EXPECT_EQ(ErrorRaisedBy([&] { db->Execute(u"DELETE FROM pg_missing", dbFailOnError); }),
            kivtest::Raised(kDaoTableNotFound, DaoErrorText(kDaoTableNotFound, u"pg_missing")));
  // Without dbFailOnError a statement that fails as it runs is passed over.
  db->Execute(
      u"INSERT INTO pg_exec VALUES (6, 'x', 'q'); INSERT INTO pg_exec VALUES (7, 'p', 'q')");
  EXPECT_EQ(db->RecordsAffected(), 1);
  db->Execute(u"DROP TABLE pg_exec");
}

TEST_F(PgServer, TheOpenFailsAtOnceWithTheDaoErrorOfItsCauseAndNeverShowsThePassword) {
  const std::string password = kivtest::PgState("password").value_or("");
  ASSERT_FALSE(password.empty());
  auto db = kivtest::Engine()->OpenDatabase(
      FromUtf8(Uri("kivtest", "&user=kiv_pw&password=" + password)), false, false);
  EXPECT_EQ(ToUtf8(db->Name()), Uri("kivtest", "&user=kiv_pw"));
  db->Close();

  const std::string wrong = Uri("kivtest", "&user=kiv_pw&password=not-" + password);
  auto refused = ErrorRaisedBy([&] { kivtest::Engine()->OpenDatabase(FromUtf8(wrong)); });
  EXPECT_EQ(refused, kivtest::Raised(kDaoBadAccount, DaoErrorText(kDaoBadAccount)));

  const std::string missing = Uri("kiv_no_such_db", "&user=postgres&password=" + password);
  EXPECT_EQ(ErrorRaisedBy([&] { kivtest::Engine()->OpenDatabase(FromUtf8(missing)); }),
            kivtest::Raised(
                kDaoFileNotFound,
                DaoErrorText(kDaoFileNotFound, FromUtf8(Uri("kiv_no_such_db", "&user=postgres")))));

  const std::string nowhere = "postgresql:///kivtest?host=/nonexistent-kiv&password=" + password;
  auto unreachable = ErrorRaisedBy([&] { kivtest::Engine()->OpenDatabase(FromUtf8(nowhere)); });
  EXPECT_EQ(unreachable.first, kDaoConnectFailed);
  EXPECT_EQ(ToUtf8(unreachable.second).find(password), std::string::npos);
}

TEST_F(PgServer, ALockHeldByAnotherConnectionGivesTheBusyErrorsOfALockedFile) {
  auto holder = engine::OpenPostgres(uri_, {});
  holder->Exec("DROP TABLE IF EXISTS pg_busy; CREATE TABLE pg_busy (a int)");
  auto db = Open();
  db->Execute(u"SET lock_timeout = '200ms'");
  holder->Exec("BEGIN; LOCK TABLE pg_busy IN ACCESS EXCLUSIVE MODE");
  EXPECT_EQ(NumberRaisedBy([&] { db->Execute(u"INSERT INTO pg_busy VALUES (1)", dbFailOnError); }),
            kDaoUpdateLocked);
  holder->Exec("ROLLBACK");
  db->Execute(u"INSERT INTO pg_busy VALUES (1)", dbFailOnError);
  EXPECT_EQ(db->RecordsAffected(), 1);
  holder->Exec("DROP TABLE pg_busy");
}

// The model's catalog is the current schema's: one further along the search path (another
// database's) is neither listed nor read, nor does it stop a table of the same name.
TEST_F(PgServer, TheCatalogIsTheCurrentSchemasNotOneFurtherOnTheSearchPath) {
  const std::string a = "kiv_path_a" + std::to_string(getpid());
  const std::string b = "kiv_path_b" + std::to_string(getpid());
  auto admin = engine::OpenPostgres(uri_, {});
  admin->Exec("CREATE SCHEMA " + a + "; CREATE SCHEMA " + b);
  auto on_path = [&](const std::string& path) {
    return kivtest::Engine()->OpenDatabase(FromUtf8(uri_ + "&options=-csearch_path%3D" + path),
                                           false, false);
  };
  auto make_t = [](const std::shared_ptr<Database>& db) {
    auto t = db->CreateTableDef(u"T");
    t->Fields().Append(t->CreateField(u"N", dbLong));
    db->TableDefs().Append(t);
  };
  auto first = on_path(a + "%2Cpublic");
  make_t(first);
  auto second = on_path(b + "%2C" + a + "%2Cpublic");
  EXPECT_EQ(second->TableDefs().Count(), 0);
  make_t(second);
  EXPECT_EQ(second->TableDefs().Count(), 1);
  EXPECT_EQ(first->TableDefs().Count(), 1);
  first->Close();
  second->Close();
  admin->Exec("DROP SCHEMA " + a + " CASCADE; DROP SCHEMA " + b + " CASCADE");
}

// A keyset of more rows than one block: the ids come a block at a time through a cursor that
// writes made meanwhile leave open, and RecordCount counts the rows visited.
TEST_F(PgServer, AKeysetReadsItsRowIdsInBlocksAcrossWrites) {
  auto db = Open();
  db->Execute(u"DROP TABLE IF EXISTS pg_blocks");
  auto t = db->CreateTableDef(u"pg_blocks");
  t->Fields().Append(t->CreateField(u"N", dbLong));
  db->TableDefs().Append(t);
  db->Execute(u"INSERT INTO pg_blocks (n) SELECT g FROM generate_series(0, 2499) g", dbFailOnError);
  auto rs = db->OpenRecordset(u"select * from pg_blocks order by N", dbOpenDynaset);
  EXPECT_EQ(rs->RecordCount(), 1);
  int32_t expected = 0;
  for (; !rs->EOF_(); rs->MoveNext(), ++expected) {
    ASSERT_EQ(rs->Fields()[u"N"]->Value(), Variant(expected));
    if (expected == 999 || expected == 1000 || expected == 2001) {  // at the blocks' edges
      rs->Edit();
      rs->Fields()[u"N"]->Value(Variant(-expected));
      rs->Update();
    }
  }
  EXPECT_EQ(expected, 2500);
  EXPECT_EQ(rs->RecordCount(), 2500);
  rs->Close();
  rs = db->OpenRecordset(u"select * from pg_blocks where N < 0 order by N", dbOpenDynaset);
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(rs->Fields()[u"N"]->Value(), Variant(int32_t{-999}));
  rs->Close();
  // The last row of a keyset not yet read to its end.
  rs = db->OpenRecordset(u"select * from pg_blocks", dbOpenDynaset);
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 2500);
  rs->Close();
  db->Execute(u"DROP TABLE pg_blocks");
}

}  // namespace
