// Reading and writing script files, and File > Open / Save on the controls.
#include "script/script_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/core_fixture.h"
#include "support/permissions_hold.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class ScriptFileTest : public testing::CoreFixture {
 protected:
  ScriptFileTest() {
    char tmpl[] = "/tmp/macrovane-files-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~ScriptFileTest() override {
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  ScriptFiles files{state, controls};
  fs::path dir;
};

TEST(ScriptTextTest, AnyLineEndReadsTheSameAndBlankLinesVanish) {
  const std::vector<std::string> expected = {":start", "a(1)", ":end"};
  for (const char* text : {":start\r\na(1)\r\n:end\r\n", ":start\na(1)\n:end", ":start\ra(1)\r:end\r",
                           "\r\n\r\n:start\n\n\na(1)\r\r\n\n:end\n\r", ":start\n\ra(1)\n\r:end"}) {
    EXPECT_EQ(parseScriptText(text), expected) << text;
  }
  EXPECT_EQ(parseScriptText("  \n\t x \r\n"), (std::vector<std::string>{"  ", "\t x "}));
  EXPECT_TRUE(parseScriptText("").empty());
  // A byte-order mark is no part of the first line; elsewhere it is text.
  EXPECT_EQ(parseScriptText("\xEF\xBB\xBF:start\r\n\xEF\xBB\xBFx\r\n"),
            (std::vector<std::string>{":start", "\xEF\xBB\xBFx"}));
  EXPECT_TRUE(parseScriptText("\xEF\xBB\xBF").empty());
}

TEST(ScriptTextTest, WritesCrLfAfterEveryLine) {
  EXPECT_EQ(formatScriptText({":start", ":end"}), ":start\r\n:end\r\n");
  EXPECT_EQ(formatScriptText({}), "");
}

TEST_F(ScriptFileTest, SaveThenOpenKeepsEveryByte) {
  const std::vector<std::string> lines = {":start", "sendkeys(\xC3\xA9\x01\xFF caf\xE9)", "  ", ":end"};
  setScript(lines, 1);
  controls.editor = "x";
  controls.fileAnswers.push_back((dir / "s.txt").string());
  files.save();
  EXPECT_EQ(readBytes(dir / "s.txt"), formatScriptText(lines));
  EXPECT_EQ(controls.editor, "");
  EXPECT_EQ(script()[1], lines[1]) << "the selected step is not rewritten";
  EXPECT_TRUE(state.canUpdate);

  setScript({"other"}, 0);
  controls.fileAnswers.push_back((dir / "s.txt").string());
  files.open();
  EXPECT_EQ(script(), lines);
  EXPECT_EQ(selection(), 0);
  EXPECT_EQ(controls.editor, "");
  EXPECT_TRUE(state.canUpdate);
}

TEST_F(ScriptFileTest, UnsavedChangesAreAskedAboutAndAnswersKept) {
  files.markSaved();
  EXPECT_TRUE(files.saveChangesFirst()) << "nothing to lose: nothing asked";
  EXPECT_TRUE(controls.boxes.empty());

  setScript({":start", "a(1)", ":end"});
  EXPECT_FALSE(files.saveChangesFirst()) << "no answer: Cancel";
  controls.yesNoCancelAnswers = {Answer::No};
  EXPECT_TRUE(files.saveChangesFirst());
  controls.yesNoCancelAnswers = {Answer::Yes};  // then the save dialog is cancelled
  EXPECT_FALSE(files.saveChangesFirst());
  controls.yesNoCancelAnswers = {Answer::Yes};
  controls.fileAnswers.push_back((dir / "kept.txt").string());
  EXPECT_TRUE(files.saveChangesFirst());
  EXPECT_EQ(readBytes(dir / "kept.txt"), ":start\r\na(1)\r\n:end\r\n");
  EXPECT_FALSE(files.hasUnsavedChanges());
  EXPECT_EQ(controls.boxes.size(), 4u);

  // A change undone by hand loses nothing; an opened file is what is saved.
  setScript({":start", "a(2)", ":end"});
  setScript({":start", "a(1)", ":end"});
  EXPECT_FALSE(files.hasUnsavedChanges());
  writeBytes(dir / "other.txt", "b(1)\n");
  ASSERT_TRUE(files.openPath((dir / "other.txt").string()));
  EXPECT_FALSE(files.hasUnsavedChanges());
}

TEST_F(ScriptFileTest, StartupScriptIsFourteenBytes) {
  ASSERT_TRUE(files.savePath((dir / "start.txt").string()));
  EXPECT_EQ(readBytes(dir / "start.txt"), ":start\r\n:end\r\n");
}

TEST_F(ScriptFileTest, CancelledDialogsChangeNothing) {
  setScript({":start", "a(1)", ":end"}, 1);
  controls.editor = "1";
  files.open();
  files.save();
  EXPECT_EQ(script(), (std::vector<std::string>{":start", "a(1)", ":end"}));
  EXPECT_EQ(controls.editor, "1");
  EXPECT_TRUE(state.canUpdate);
  controls.setEditorText("2");
  EXPECT_EQ(script()[1], "a(2)") << "the write-back still works";
}

TEST_F(ScriptFileTest, OpenFailureReportsAndKeepsTheList) {
  files.openPath((dir / "missing.txt").string());
  EXPECT_EQ(script(), (std::vector<std::string>{":start", ":end"}));
  ASSERT_EQ(controls.boxes.size(), 1u);
  EXPECT_NE(controls.boxes[0].find("missing.txt"), std::string::npos);
  EXPECT_TRUE(state.canUpdate);
}

TEST_F(ScriptFileTest, OpenTakesFilesAsTheyAre) {
  writeBytes(dir / "empty.txt", "");
  ASSERT_TRUE(files.openPath((dir / "empty.txt").string()));
  EXPECT_TRUE(script().empty());
  EXPECT_EQ(selection(), -1);

  writeBytes(dir / "nomarkers.txt", "a(1)\nb(2)\n");
  ASSERT_TRUE(files.openPath((dir / "nomarkers.txt").string()));
  EXPECT_EQ(script(), (std::vector<std::string>{"a(1)", "b(2)"}));

  std::string binary("\x00\x01(\xFF\r\x00)", 7);
  binary += std::string(10 * 1024 * 1024, 'x') + "\n";
  writeBytes(dir / "binary.txt", binary);
  ASSERT_TRUE(files.openPath((dir / "binary.txt").string()));
  ASSERT_EQ(script().size(), 2u);
  EXPECT_EQ(script()[0], std::string("\x00\x01(\xFF", 4));
  EXPECT_EQ(script()[1].size(), 2u + 10 * 1024 * 1024);
}

TEST_F(ScriptFileTest, FailedSaveLeavesTheOldFileIntact) {
  writeBytes(dir / "keep.txt", "old\r\n");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  testing::PermissionsHold permissionsHold;
  ASSERT_NE(::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS), 0) << "the folder must be read-only to us";
  setScript({":start", "new(1)", ":end"});
  EXPECT_FALSE(files.savePath((dir / "keep.txt").string()));
  EXPECT_EQ(readBytes(dir / "keep.txt"), "old\r\n");
  ASSERT_EQ(controls.boxes.size(), 1u);
  EXPECT_NE(controls.boxes[0].find("Cannot save"), std::string::npos);
}

TEST_F(ScriptFileTest, WriteFailingPartWayLeavesTheOldFileIntact) {
  // A file size limit makes the write stop part-way, as a full disk would.
  writeBytes(dir / "keep.txt", "old\r\n");
  setScript({":start", std::string(4096, 'x'), ":end"});
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool saved_ok = files.savePath((dir / "keep.txt").string());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(readBytes(dir / "keep.txt"), "old\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary left";
  ASSERT_EQ(controls.boxes.size(), 1u);
  EXPECT_NE(controls.boxes[0].find("Cannot save"), std::string::npos);
}

TEST_F(ScriptFileTest, SaveKeepsTheModeOfTheReplacedFile) {
  writeBytes(dir / "mode.txt", "old\r\n");
  fs::permissions(dir / "mode.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(files.savePath((dir / "mode.txt").string()));
  EXPECT_EQ(fs::status(dir / "mode.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace mv
