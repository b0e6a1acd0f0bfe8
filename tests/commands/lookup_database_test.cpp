// getdbase with real files: matching, captures, learning new records.
#include "commands/lookup_database.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/core_fixture.h"
#include "support/permissions_hold.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

std::string records(std::initializer_list<std::pair<const char*, const char*>> rs, int kw, int vw) {
  std::string data;
  for (auto [k, v] : rs) data += formatRecord(k, v, kw, vw);
  return data;
}

TEST(LookupRecordTest, Matching) {
  struct Case {
    std::string data;
    std::string search;
    bool found;
    std::string value;
    int keyWidth = 10;
    int valueWidth = 10;
  };
  const std::string wild = records({{"108 level % Ruvizev", "Ruvizev %"}}, 30, 30);
  const std::string abc = records({{"xyz", "no"}, {"abc", "first"}, {"ab", "second"}}, 10, 10);
  const Case cases[] = {
      {wild, "108 level 3 Ruvizev", true, "Ruvizev 3", 30, 30},
      {wild, "108 level 42 Ruvizev", true, "Ruvizev 42", 30, 30},
      {wild, "108 level 3 Wibury", false, "", 30, 30},
      {abc, "abc", true, "first"},
      {abc, "abcdef", true, "first"},
      {abc, "abx", true, "second"},
      {abc, "axx", false, ""},
      {records({{"", "any"}}, 10, 10), "whatever", true, "any"},
      // A key that fills its field must be followed by the writer's ",".
      {records({{"abc", "v"}}, 4, 10), "abc", false, "", 4},
      {records({{"abc", "v"}}, 4, 10), "abc,x", true, "v", 4},
      // Captures stop at 10 characters; a "%" beyond the captures adds nothing.
      {records({{"%.", "<%><%>"}}, 10, 20), "12345678901234.", true, "<1234567890><>", 10, 20},
      {records({{"%.", "<%><%>"}}, 10, 20), "1234.", true, "<1234><>", 10, 20},
      {records({{"%-%-", "%/%"}}, 10, 10), "a-b-", true, "a/b"},
      {"", "x", false, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    DatabaseMatch m = lookupRecord(c.data, c.keyWidth, c.valueWidth, c.search);
    EXPECT_EQ(m.result == DatabaseMatch::Result::Found, c.found) << i << " " << c.search;
    EXPECT_EQ(m.value, c.value) << i << " " << c.search;
  }
}

TEST(LookupRecordTest, RecordLayoutAndCutFields) {
  EXPECT_EQ(formatRecord("108", "abc", 10, 10), std::string("108``````,abc````") + "`\r\n");
  EXPECT_EQ(formatRecord("123456789012", "abcdefghij", 5, 6), "1234,abc`\r\n");
  EXPECT_EQ(formatRecord("k", "v", 1, 3), ",`\r\n");
}

TEST(LookupRecordTest, ValueCutShortByTheEndOfTheFile) {
  EXPECT_EQ(lookupRecord("ab`````,va", 8, 10, "ab").value, "va");
  // The key field ends early at a backtick and the file ends before the value.
  EXPECT_EQ(lookupRecord("ab`", 8, 10, "ab").result, DatabaseMatch::Result::ValueMissing);
}

class GetDatabaseTest : public testing::CoreFixture {
 protected:
  GetDatabaseTest() {
    char tmpl[] = "/tmp/macrovane-db-XXXXXX";
    dir = ::mkdtemp(tmpl);
    db = (dir / "db.txt").string();
  }
  ~GetDatabaseTest() override { fs::remove_all(dir); }

  std::string fileBytes() {
    std::ifstream in(db, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void writeFile(const std::string& bytes) { std::ofstream(db, std::ios::binary) << bytes; }
  void runStep(const std::string& args, const std::string& value = "108 level 3 Ruvizev") {
    setScript({":start", "getdbase(" + args + ")", ":end"});
    interpreter.run();
    controls.variables.items.push_back("a=" + value);
  }

  fs::path dir;
  std::string db;
};

TEST_F(GetDatabaseTest, FoundRecordSetsTheVariable) {
  writeFile(records({{"108 level % Ruvizev", "Ruvizev %"}}, 30, 30));
  runStep("30,30,a," + db);
  interpreter.tick();
  EXPECT_EQ(controls.variables.items[1], "a=Ruvizev 3");
  EXPECT_EQ(selection(), 2);
  EXPECT_TRUE(controls.boxes.empty());
}

TEST_F(GetDatabaseTest, MissingFileIsCreatedAndARecordLearnedThenTheStepRunsAgain) {
  runStep("30,30,a," + db);
  controls.yesNoAnswers = {true};
  controls.textAnswers = {std::string("108 level % Ruvizev"), std::string("Ruvizev %")};
  interpreter.tick();
  EXPECT_EQ(controls.boxes.front(),
            "Error: The file name " + db + " does not exist.\nWould you like to create it");
  EXPECT_EQ(fileBytes(), formatRecord("108 level % Ruvizev", "Ruvizev %", 30, 30));
  EXPECT_EQ(selection(), 1) << "the same step runs again";
  interpreter.tick();
  EXPECT_EQ(controls.variables.items[1], "a=Ruvizev 3");
}

TEST_F(GetDatabaseTest, FailuresStopTheRunAndTheStepCompletes) {
  struct Case {
    std::string args;
    std::string box;
    std::string status;
  };
  const std::string missing = (dir / "none.txt").string();
  const Case cases[] = {
      {"30,30,b," + db, "Error: b is not a valid variable name",
       "Stoped - error 30,30,b," + db + " is not a valid variable"},
      {"30,30,a," + missing, "Error: unable to open " + missing,
       "Stoped - error unable to open database file"},
      {"30,30,a," + db, "Error: the record was not found in the database script will be stoped",
       "Stoped - error no record found in database"},
      {"0,30,a," + db,
       "Error: getdbase(0,30,a," + db +
           ") needs a key width from 1 to 65536 and a value width from 3 to 65536",
       "Stoped - error invalid database record widths"},
      {"10,2,a," + db,
       "Error: getdbase(10,2,a," + db +
           ") needs a key width from 1 to 65536 and a value width from 3 to 65536",
       "Stoped - error invalid database record widths"},
      {"99999999,30,a," + db,
       "Error: getdbase(99999999,30,a," + db +
           ") needs a key width from 1 to 65536 and a value width from 3 to 65536",
       "Stoped - error invalid database record widths"},
  };
  writeFile(records({{"other", "x"}}, 30, 30));
  for (const Case& c : cases) {
    controls.boxes.clear();
    runStep(c.args);
    interpreter.tick();
    EXPECT_EQ(controls.boxes.back(), c.box);
    EXPECT_EQ(controls.statusText, c.status);
    EXPECT_EQ(selection(), 2);
    EXPECT_FALSE(state.run.running);
  }
  EXPECT_FALSE(fs::exists(missing)) << "No creates nothing";
  EXPECT_EQ(fileBytes(), records({{"other", "x"}}, 30, 30)) << "cancel writes nothing";
}

// The file is opened for appending only when the answers are in: removed
// while a dialog was open, it is made again, and an existing one is never cut.
TEST_F(GetDatabaseTest, AppendCreatesAFileRemovedWhileTheDialogsWereOpen) {
  writeFile(records({{"other", "x"}}, 30, 30));
  runStep("30,30,a," + db);
  controls.textAnswers = {std::string("108 level % Ruvizev"), std::string("Ruvizev %")};
  controls.onTextDialog = [&] { fs::remove(db); };
  interpreter.tick();
  EXPECT_EQ(fileBytes(), formatRecord("108 level % Ruvizev", "Ruvizev %", 30, 30));
  EXPECT_TRUE(controls.boxes.empty()) << controls.boxes.front();
}

TEST_F(GetDatabaseTest, FailedAppendLeavesEarlierRecordsWhole) {
  const std::string before = records({{"other", "x"}}, 30, 30);
  writeFile(before);
  runStep("30,30,a," + db);
  controls.textAnswers = {std::string("new"), std::string("value")};
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = before.size() + 10;  // room for part of a record only
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  interpreter.tick();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(controls.boxes.back(), "Error: unable to add the record to " + db);
  EXPECT_EQ(fileBytes(), before);
}

TEST_F(GetDatabaseTest, UnreadableFileIsNeverTruncated) {
  writeFile("secret records");
  fs::permissions(db, fs::perms::owner_write);
  testing::PermissionsHold permissionsHold;
  ASSERT_NE(::faccessat(AT_FDCWD, db.c_str(), R_OK, AT_EACCESS), 0) << "the file must be unreadable to us";
  runStep("30,30,a," + db);
  controls.yesNoAnswers = {true};
  interpreter.tick();
  fs::permissions(db, fs::perms::owner_all);
  EXPECT_EQ(fileBytes(), "secret records");
  EXPECT_EQ(controls.statusText, "Stoped - error unable to open database file");
}

}  // namespace
}  // namespace mv
