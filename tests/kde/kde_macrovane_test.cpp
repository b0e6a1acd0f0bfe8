// The real program on a headless KWin with no X server: a --run chooses the
// KDE desktop by itself and types into a GTK Wayland application on the
// active layout, naming once what no key of it types; a binary KWin does
// not trust is told what to do, and that one command lets it in; the
// program's window stays above the others, and a --run's keys go to the
// application the user was in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "kde_server.h"
#include "support/text_files.h"
#include "sway_server.h"

namespace mv::testing {
namespace {

// Whether KWin gives the window titled `title` the focus within ten seconds:
// a new window may have it only a moment after it is shown.
bool becomesActive(const KdeServer& kwin, const std::string& title) {
  for (int i = 0; i < 500; ++i) {
    if (kwin.evaluate("workspace.activeClient ? workspace.activeClient.caption : ''") == title) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

struct Typed {
  const char* layout;
  const char* text;      // what the entry receives
  const char* warnings;  // on standard error
};

// Into zenity's entry, a GTK application a user has.
TEST(KdeMacrovaneTest, ARunTypesIntoAGtkApplicationOnTheActiveLayout) {
  // y and z change places on de; [ and € are AltGr levels there, and €
  // has no key on us, nor ü and ß.
  const Typed cases[] = {
      {"us", "Gre [y] z\n",
       "Warning: no key of the keyboard layout types these characters, so they were skipped: "
       "\xC3\xBC \xC3\x9F \xE2\x82\xAC\n"},
      {"de",
       "Gr\xC3\xBC\xC3\x9F"
       "e [y] z\xE2\x82\xAC\n",
       ""},
  };
  for (const Typed& c : cases) {
    KdeServer kwin(c.layout, {MACROVANE});
    ASSERT_TRUE(kwin.ok()) << c.layout;
    const std::string base = kwin.runtimeDir();
    const std::string typed = base + "/typed.txt", printed = base + "/printed.txt",
                      errors = base + "/errors.txt", script = base + "/run.txt";
    std::ofstream(script) << ":start\r\nsendkeys({APPACTIVATE an entry}Gr\xC3\xBC\xC3\x9F"
                             "e [y] z\xE2\x82\xAC{ENTER})\r\n:end\r\n";
    const pid_t zenity = kwin.spawn({"zenity", "--entry", "--title", "an entry", "--text", "Type here"},
                                    {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"}, typed);
    bool shown = false;
    for (int i = 0; i < 500 && !shown; ++i) {
      shown = kwin.evaluate("window(\"an entry\") !== null && window(\"an entry\").active") == "true";
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(shown) << c.layout;
    const pid_t run =
        kwin.spawn({MACROVANE, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"}, printed, errors);
    EXPECT_EQ(waitForExit(run, 30000), 0) << readFile(errors);
    EXPECT_EQ(readFile(printed).rfind("Finished\n", 0), 0u) << readFile(printed);
    EXPECT_EQ(waitForExit(zenity, 10000), 0);
    EXPECT_EQ(readFile(typed), c.text) << c.layout;
    EXPECT_EQ(readFile(errors), c.warnings) << c.layout;
    endChild(zenity);
  }
}

// A copy of the binary is not what any entry names: KWin refuses it until
// the copy writes the user's entry for itself.
TEST(KdeMacrovaneTest, AnUntrustedBinaryIsToldWhatToDoAndOneCommandLetsItIn) {
  KdeServer kwin("us");
  ASSERT_TRUE(kwin.ok());
  const std::string base = kwin.runtimeDir();
  const std::string copy = base + "/copy/macrovane", script = base + "/run.txt",
                    printed = base + "/printed.txt", errors = base + "/errors.txt";
  std::filesystem::create_directories(base + "/copy");
  std::filesystem::copy_file(MACROVANE, copy);
  chmod(copy.c_str(), 0755);
  std::ofstream(script) << ":start\r\nvar(a=1)\r\n:end\r\n";

  pid_t run = kwin.spawn({copy, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"}, printed, errors);
  EXPECT_EQ(waitForExit(run, 30000), 2);
  EXPECT_NE(readFile(errors).find("\"" + copy + " --authorise-kwin\""), std::string::npos)
      << readFile(errors);
  EXPECT_EQ(readFile(printed), "");

  const pid_t authorise = kwin.spawn({copy, "--authorise-kwin"}, {}, printed, errors);
  ASSERT_EQ(waitForExit(authorise, 10000), 0) << readFile(errors);
  const std::string entries = kwin.dataDir() + "/applications";
  EXPECT_EQ(readFile(printed).rfind("Wrote " + entries + "/macrovane-", 0), 0u) << readFile(printed);

  // KWin reads new entries within a few seconds.
  int code = -1;
  for (int attempt = 0; attempt < 30 && code != 0; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::seconds(1));
    run = kwin.spawn({copy, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"}, printed, errors);
    code = waitForExit(run, 30000);
  }
  EXPECT_EQ(code, 0) << readFile(errors);
  EXPECT_EQ(readFile(printed), "Finished\nclipboard=contains clipboard data\na=1\n");
}

// KWin gives every new window the focus: ours stays above the application
// the user opens after it, and a --run gives the focus back before its
// first step.
TEST(KdeMacrovaneTest, TheWindowStaysAboveAndARunTypesWhereTheUserWas) {
  KdeServer kwin("us", {MACROVANE});
  ASSERT_TRUE(kwin.ok());
  const std::string base = kwin.runtimeDir();
  const std::string typed = base + "/typed.txt", printed = base + "/printed.txt",
                    errors = base + "/errors.txt", script = base + "/run.txt", ready = base + "/probe-ready";
  std::ofstream(script) << ":start\r\nsendkeys(abc{ENTER})\r\n:end\r\n";

  const pid_t window = kwin.spawn({MACROVANE, script}, {"NO_AT_BRIDGE=1"});
  const auto shown = [&](const char* title) {
    for (int i = 0; i < 500; ++i) {
      if (kwin.evaluate(std::string("window(\"") + title + "\") !== null") == "true") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_TRUE(shown("Macrovane"));
  const pid_t gtk = kwin.spawn({GTK_ENTRY_PROBE},
                               {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1", "PROBE_READY_FILE=" + ready}, typed);
  ASSERT_TRUE(waitForFile(ready, 10000));
  ASSERT_TRUE(shown("gtk entry probe"));
  EXPECT_EQ(kwin.evaluate("window(\"Macrovane\").keepAbove"), "true");
  // GTK draws the title bar, so KWin adds none around the 710x330.
  EXPECT_EQ(kwin.evaluate(
                "[window(\"Macrovane\").frameGeometry.width, window(\"Macrovane\").frameGeometry.height]"),
            "710,330");
  EXPECT_EQ(kwin.evaluate("window(\"gtk entry probe\").active"), "true");
  endChild(window);

  const pid_t run = kwin.spawn({MACROVANE, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"}, printed, errors);
  EXPECT_EQ(waitForExit(run, 30000), 0) << readFile(errors);
  EXPECT_EQ(waitForExit(gtk, 10000), 0);
  EXPECT_EQ(readFile(typed), "abc\n");
  endChild(gtk);
}

// With KWin's own focus stealing prevention, which gives a new window of
// ours the focus now and then, the run still types where the user was.
TEST(KdeMacrovaneTest, ARunTypesWhereTheUserWasUnderKWinsFocusStealingPrevention) {
  KdeServer kwin("us", {MACROVANE}, "1280x720", /*focusStealingPrevention=*/1);
  ASSERT_TRUE(kwin.ok());
  const std::string base = kwin.runtimeDir();
  const std::string typed = base + "/typed.txt", errors = base + "/errors.txt", script = base + "/run.txt",
                    ready = base + "/probe-ready";
  std::ofstream(script) << ":start\r\nsendkeys(abc{ENTER})\r\n:end\r\n";
  const pid_t gtk = kwin.spawn({GTK_ENTRY_PROBE},
                               {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1", "PROBE_READY_FILE=" + ready}, typed);
  ASSERT_TRUE(waitForFile(ready, 10000));
  // The user is in the entry when starting the run.
  ASSERT_TRUE(becomesActive(kwin, "gtk entry probe"));
  const pid_t run = kwin.spawn({MACROVANE, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"}, "", errors);
  EXPECT_EQ(waitForExit(run, 30000), 0) << readFile(errors);
  EXPECT_EQ(waitForExit(gtk, 10000), 0);
  EXPECT_EQ(readFile(typed), "abc\n");
  endChild(gtk);
}

}  // namespace
}  // namespace mv::testing
