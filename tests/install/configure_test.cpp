// The build a user or a distribution makes: with BUILD_TESTING off the configuration looks for
// none of the test libraries (each is forbidden, so looking for one fails) nor for clang (the
// fuzzer's compiler), and the programs, their manual pages and the package are still there to
// build.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/install/installed_files.h"
#include "tests/programs/run_program.h"

namespace install_test {
namespace {

using programs_test::Finished;
using programs_test::RunShell;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Configure, WithoutTestingLooksForNoTestLibrary) {
  TemporaryFolder build("configure");
  Finished configure = RunShell(
      "cmake -S " VEQ_SOURCE_DIR " -B " + build.Path().string() +
      " -DBUILD_TESTING=OFF -DVEQ_WEB=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
      " -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>&1");
  ASSERT_EQ(configure.ExitCode, 0) << configure.Out;
  const std::string cache = ReadAll(build.Path() / "CMakeCache.txt");
  ASSERT_NE(cache.find("BUILD_TESTING:BOOL=OFF"), std::string::npos);
  // What looking for them would leave in the cache (libvterm comes through pkg-config).
  for (const char* looked_for : {"VTERM", "GTest_DIR", "GTEST_", "benchmark_DIR", "VEQ_CLANGXX"})
    EXPECT_EQ(cache.find(looked_for), std::string::npos) << looked_for;
  // What the programs, the manual pages and the package need is there; nothing of the tests.
  Finished targets = RunShell("cmake --build " + build.Path().string() + " --target help");
  ASSERT_EQ(targets.ExitCode, 0) << targets.Out;
  for (const char* target : {"veqapp", "man_pages", "package", "install", "uninstall"})
    EXPECT_NE(targets.Out.find("... " + std::string(target) + "\n"), std::string::npos) << target;
  for (const char* target :
       {"test_install", "test_forms", "veq_headless", "fuzz_key_decoder", "test"})
    EXPECT_EQ(targets.Out.find("... " + std::string(target) + "\n"), std::string::npos) << target;
  EXPECT_TRUE(std::filesystem::exists(build.Path() / "CPackConfig.cmake"));
}

}  // namespace
}  // namespace install_test
