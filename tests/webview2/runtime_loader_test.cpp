// Where the loader finds the installed runtime, against registrations in the test's own Wine
// prefix.
#include "runtime_loader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "stand_in.h"

namespace tetsumado::webview2 {
namespace {

using testing::libraryIn;
using testing::machineRuntimeFolder;
using testing::userRuntimeFolder;

struct registration {
  testing::registryPlace place;
  std::wstring folder;
};

struct searchCase {
  const char* name;
  std::vector<registration> registrations;
  std::optional<std::wstring> found;
};

TEST(FindRuntimeLibrary, LooksMachineWideFirstThenPerUser) {
  const std::wstring machine = machineRuntimeFolder();
  const std::wstring perUser = userRuntimeFolder();
  const searchCase cases[] = {
      {"nothing registered", {}, std::nullopt},
      {"machine-wide, in the updater's 32-bit view", {{testing::machine32, machine}}, libraryIn(machine)},
      {"machine-wide, in the 64-bit view", {{testing::machine64, machine}}, libraryIn(machine)},
      {"per user", {{testing::user, perUser}}, libraryIn(perUser)},
      {"machine-wide wins over per user",
       {{testing::user, perUser}, {testing::machine32, machine}},
       libraryIn(machine)},
      {"a folder whose library is gone is passed over",
       {{testing::machine32, machine + L"-uninstalled"}, {testing::user, perUser}},
       libraryIn(perUser)},
      {"an empty registration is passed over",
       {{testing::machine32, L""}, {testing::user, perUser}},
       libraryIn(perUser)},
      {"a trailing backslash is allowed", {{testing::user, perUser + L"\\"}}, libraryIn(perUser)},
      {"only a folder that is gone", {{testing::user, perUser + L"-uninstalled"}}, std::nullopt},
  };
  for (const searchCase& each : cases) {
    SCOPED_TRACE(each.name);
    testing::forgetAllRuntimes();
    for (const registration& entry : each.registrations) testing::registerRuntime(entry.place, entry.folder);
    EXPECT_EQ(findRuntimeLibrary(), each.found);
  }
  testing::forgetAllRuntimes();
}

}  // namespace
}  // namespace tetsumado::webview2
