// An installation into a temporary root (DESTDIR) as a packager makes it: exactly the programs
// and their files, the installed programs working from any directory with nothing from the
// build tree, a valid desktop entry with its icon, and an uninstallation by the manifest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/hosts/terminal/pty_terminal.h"
#include "tests/install/installed_files.h"
#include "tests/programs/png_facts.h"
#include "tests/programs/run_program.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;
using programs_test::Finished;
using programs_test::PngFacts;
using programs_test::ReadPngFacts;
using programs_test::RunShell;
using programs_test::RunWithoutTerminal;

// Installs this build under root with the prefix; the command's output when it fails.
std::string Install(const fs::path& root, const std::string& prefix = "/usr") {
  Finished run = RunShell("DESTDIR=" + root.string() +
                          " cmake --install " VEQ_BUILD_DIR " --prefix '" + prefix + "'");
  return run.ExitCode == 0 ? "" : run.Out;
}

class Installed : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.Path().empty());
    ASSERT_EQ(Install(root_.Path()), "");
  }
  fs::path Usr() const { return root_.Path() / "usr"; }
  TemporaryFolder root_{"root"};
};

TEST_F(Installed, HoldsExactlyTheProgramsAndTheirFiles) {
  EXPECT_EQ(FilesBelow(Usr()), ExpectedFiles());
  for (const std::string& file : ExpectedFiles()) {
    struct stat st {};
    ASSERT_EQ(stat((Usr() / file).c_str(), &st), 0) << file;
    // Programs (the board account's login shell and the CGI program too) are executable, the
    // rest only readable.
    const bool program = file.rfind("bin/", 0) == 0 || file.rfind("libexec/", 0) == 0 ||
                         file.rfind("lib/cgi-bin/", 0) == 0;
    mode_t expected = program ? 0755 : 0644;
    EXPECT_EQ(st.st_mode & 07777, expected) << file;
  }
  // The manual pages as installed: compressed, rendering without a warning.
  for (const std::string& file : ExpectedFiles()) {
    if (file.find("/man") == std::string::npos) continue;
    Finished lint = RunShell("gzip -dc " + (Usr() / file).string() + " | groff -man -ww -z");
    EXPECT_EQ(lint.ExitCode, 0) << file;
    EXPECT_EQ(lint.Out, "") << file;
  }
}

TEST_F(Installed, ProgramsAnswerFromAnotherDirectoryWithoutTheBuildTree) {
  TemporaryFolder elsewhere("elsewhere");
  for (const char* program : {"veqapp", "veqapp-window"}) {
    fs::path path = Usr() / "bin" / program;
    if (!fs::exists(path)) continue;
    Finished run = RunWithoutTerminal(
        path, {"--version"}, {.Directory = elsewhere.Path(), .Env = {}, .TimeoutMs = 10000});
    EXPECT_EQ(run.ExitCode, 0) << program;
    EXPECT_EQ(run.Out,
              std::string(program) +
                  " (VeQ Application Generator) " VEQ_PROJECT_VERSION
                  "\n"
                  "The screens show v1.21, the DOS program's own version; " VEQ_PROJECT_VERSION
                  " is this release's.\n");
    // No run-time search path into the build tree (or anywhere).
    Finished dynamic = RunShell("readelf -d " + path.string());
    EXPECT_EQ(dynamic.ExitCode, 0) << dynamic.Out;
    EXPECT_EQ(dynamic.Out.find("RPATH"), std::string::npos) << dynamic.Out;
    EXPECT_EQ(dynamic.Out.find("RUNPATH"), std::string::npos) << dynamic.Out;
  }
}

bool ShowsSomewhere(const terminal_test::PtyTerminal& t, const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (t.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

// The installed veqapp in a terminal, started in another directory: the title, the main menu,
// and Esc ends it with 0, leaving the terminal as it was.
TEST_F(Installed, TerminalProgramRunsFromAnotherDirectory) {
  TemporaryFolder elsewhere("elsewhere");
  terminal_test::PtyOptions options;
  options.Directory = elsewhere.Path();
  terminal_test::PtyTerminal t((Usr() / "bin/veqapp").string(), options);
  ASSERT_TRUE(t.WaitFor([&] { return ShowsSomewhere(t, "1·9·9·4"); }, 15000)) << t.Screen();
  bool menu = false;
  for (int tries = 0; tries < 15 && !menu; ++tries) {
    t.Send(" ");
    menu = t.WaitFor([&] { return ShowsSomewhere(t, "About VeQ"); }, 1000);
  }
  ASSERT_TRUE(menu) << t.Screen();
  EXPECT_TRUE(ShowsSomewhere(t, "QUiT")) << t.Screen();
  t.Send("\x1b");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(terminal_test::SameSettings(t.Settings(), t.InitialSettings()));
  EXPECT_EQ(FilesBelow(elsewhere.Path()), std::vector<std::string>{}) << "nothing written";
}

#ifdef VEQAPP_WINDOW_PATH
std::string DesktopKey(const std::string& entry, const std::string& key) {
  size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return entry.substr(at, entry.find('\n', at) - at);
}

// The desktop entry of an installation under the prefix, checked by desktop-file-validate: the
// program in its Exec line, unquoted as a desktop reads an Exec line (empty when it cannot be
// read), and the rest of the line.
struct DesktopEntry {
  std::string Text, Program, Arguments;
};
DesktopEntry ReadDesktopEntry(const fs::path& root, const std::string& prefix) {
  fs::path desktop =
      root / fs::path(prefix).relative_path() / "share/applications/veqapp-window.desktop";
  Finished valid = RunShell("desktop-file-validate '" + desktop.string() + "'");
  EXPECT_EQ(valid.ExitCode, 0) << valid.Out;
  EXPECT_EQ(valid.Out, "");
  std::ifstream in(desktop);
  DesktopEntry entry;
  entry.Text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The key file's escapes first (\\ is \), then the quoting of the command line.
  std::string exec, line = DesktopKey(entry.Text, "Exec");
  for (size_t i = 0; i < line.size(); ++i)
    exec += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
  size_t end = 0;
  if (!exec.empty() && exec[0] == '"') {
    for (end = 1; end < exec.size() && exec[end] != '"'; ++end)
      entry.Program += exec[end] == '\\' && end + 1 < exec.size() ? exec[++end] : exec[end];
    if (end == exec.size()) return {};
    ++end;
  } else {
    end = exec.find(' ');
    entry.Program = exec.substr(0, end);
  }
  if (end < exec.size()) entry.Arguments = exec.substr(end + 1);
  return entry;
}

TEST_F(Installed, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon) {
  DesktopEntry entry = ReadDesktopEntry(root_.Path(), "/usr");
  // The installed program by its full path, and the option that starts it in the home folder.
  EXPECT_EQ(entry.Program, "/usr/bin/veqapp-window") << entry.Text;
  EXPECT_EQ(entry.Arguments, "--home") << entry.Text;
  EXPECT_EQ(DesktopKey(entry.Text, "Terminal"), "false");
  std::string icon = DesktopKey(entry.Text, "Icon");
  ASSERT_FALSE(icon.empty());
  for (int size : {48, 128}) {
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    fs::path png = Usr() / "share/icons/hicolor" / folder / "apps" / (icon + ".png");
    PngFacts facts;
    ASSERT_TRUE(ReadPngFacts(png, facts)) << png;
    EXPECT_EQ(facts.W, size);
    EXPECT_EQ(facts.H, size);
    EXPECT_TRUE(facts.Compressed) << png;
  }
}

// Under any prefix, one off the desktop's PATH with characters a command line quotes among
// them, the entry starts the program installed there.
TEST(InstalledElsewhere, DesktopEntryStartsTheProgramWhereItWasInstalled) {
  for (const std::string prefix : {"/opt/veqapp", "/home/ann/my \"apps\" $1"}) {
    SCOPED_TRACE(prefix);
    TemporaryFolder root("root");
    ASSERT_EQ(Install(root.Path(), prefix), "");
    DesktopEntry entry = ReadDesktopEntry(root.Path(), prefix);
    EXPECT_EQ(entry.Program, prefix + "/bin/veqapp-window") << entry.Text;
    EXPECT_EQ(entry.Arguments, "--home") << entry.Text;
    EXPECT_TRUE(fs::exists(root.Path() / fs::path(entry.Program).relative_path())) << entry.Text;
  }
}
#endif

// The README's list of what an installation holds names the programs and the board's files.
TEST(InstallationInTheReadme, NamesTheProgramsAndTheBoardsFiles) {
  std::ifstream in(VEQ_SOURCE_DIR "/README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t start = readme.find("An installation holds");
  ASSERT_NE(start, std::string::npos);
  const std::string list = readme.substr(start, readme.find("\n\n", start) - start);
  for (const std::string& file : ExpectedFiles()) {
    if (file.rfind("share/", 0) == 0 && file.rfind("share/veqapp/", 0) != 0) continue;
    const std::string name = fs::path(file).filename().string();
    EXPECT_NE(list.find(name), std::string::npos) << file << " not named in\n" << list;
  }
}

// make uninstall: the manifest of an installation removes everything it put, its folder of
// documentation included.
TEST(Uninstall, RemovesWhatTheManifestLists) {
  TemporaryFolder root("root");
  ASSERT_EQ(Install(root.Path()), "");
  ASSERT_EQ(FilesBelow(root.Path() / "usr"), ExpectedFiles());
  Finished run = RunShell("DESTDIR=" + root.Path().string() +
                          " cmake -DMANIFEST=" VEQ_BUILD_DIR
                          "/install_manifest.txt -P " VEQ_SOURCE_DIR "/packaging/uninstall.cmake");
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(FilesBelow(root.Path()), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(root.Path() / "usr/share/doc/veqapp"));
}

}  // namespace
}  // namespace install_test
