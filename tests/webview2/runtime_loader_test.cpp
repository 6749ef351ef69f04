// Where the loader finds the runtime, against registrations, policies and environment variables in
// the test's own Wine prefix and process; and what the runtime finds in its environment when it
// is asked for an environment.
#include "runtime_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "open_and_wait.h"
#include "stand_in.h"
#include "web_view.h"

namespace tetsumado::webview2 {
namespace {

using testing::libraryIn;
using testing::machineRuntimeFolder;
using testing::oldRuntimeFolder;
using testing::userRuntimeFolder;

// Sets an environment variable (or removes it, for nothing) for one scope.
class scopedVariable {
 public:
  // Reads the old value before writing the new one, so that the destructor can put it back.
  // Objects in one scope are undone in reverse order, and a scope inside a loop is undone after
  // each round.
  scopedVariable(const wchar_t* name, const std::optional<std::wstring>& value) : name_(name) {
    wchar_t previous[4096];
    const DWORD length = GetEnvironmentVariableW(name, previous, 4096);
    // On success the length leaves out the terminating null and so is below 4096; a larger result
    // is the size needed, not a length of text in the buffer.
    if (length > 0 && length < 4096) previous_ = std::wstring(previous, length);
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  // A null value removes the variable, which is how one that was not set before goes back to being
  // unset.
  ~scopedVariable() { SetEnvironmentVariableW(name_, previous_ ? previous_->c_str() : nullptr); }
  // A copy would restore the variable a second time, at the end of its own scope.
  scopedVariable(const scopedVariable&) = delete;
  scopedVariable& operator=(const scopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name's text must outlive the object.
  const wchar_t* name_;
  std::optional<std::wstring> previous_;
};

// These rest on the order of runtimeChannels: entry 1 must be the channel reported as Beta and
// entry 3 the one reported as Canary. Reordering that table breaks the cases that use them.
const wchar_t* const beta = runtimeChannels[1].ClientState;
const wchar_t* const canary = runtimeChannels[3].ClientState;

// One registry entry to write before a case runs; the folder need not exist, which is how stale
// entries are made.
struct registration {
  testing::registryPlace place;
  std::wstring folder;
  // A case that names no channel registers under this key, the one whose place is reported without
  // a channel name.
  const wchar_t* clientState = runtimeClientState;
};

// One browser folder policy to write before a case runs.
struct policy {
  HKEY root;
  std::wstring name;  // the program's file name, or "*"
  std::wstring folder;
};

// Registrations to write and the library path the search must then give; nothing when no entry
// leads to a library.
struct searchCase {
  const char* name;
  std::vector<registration> registrations;
  std::optional<std::wstring> found;
};

// Where both places are registered the per-user entry is written first, so the machine-wide one
// cannot win by order of writing. An entry that is empty or whose library is gone does not end the
// search; it goes on to the next place.
TEST(FindRuntimeLibrary, LooksMachineWideFirstThenPerUser) {
  const std::wstring machine = machineRuntimeFolder();
  const std::wstring perUser = userRuntimeFolder();
  const searchCase cases[] = {
      {"nothing registered", {}, std::nullopt},
      {"machine-wide, in the updater's 32-bit view", {{testing::machine32, machine}}, libraryIn(machine)},
      // The updater never writes there, and the loader library does not look there.
      {"machine-wide, in the 64-bit view only", {{testing::machine64, machine}}, std::nullopt},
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
    // Registry keys outlast a case, so each one starts by removing what the one before it wrote.
    testing::forgetAllRuntimes();
    for (const registration& entry : each.registrations) testing::registerRuntime(entry.place, entry.folder);
    EXPECT_EQ(findRuntimeLibrary(), each.found);
  }
  // Leaves no registration behind for the tests that follow.
  testing::forgetAllRuntimes();
}

// One state of registry and environment, with the runtime that must be taken from it and the lines
// that must explain what was refused.
struct loaderCase {
  const char* name;
  std::vector<registration> registrations;
  std::vector<policy> policies;
  // Nothing here means that the variable is removed for the case, not that an outer value is kept.
  std::optional<std::wstring> folderVariable;
  // What is taken: the place named in the log, the library and the kind; nothing for no runtime.
  std::optional<runtimeLocation> taken;
  // Lines in the order the loader met the refused places. A place with no entry at all adds no
  // line, as the case with stable in HKCU only shows.
  std::vector<std::string> passedOver;
};

// Pins the order of precedence: the environment variable, then the policy, then registrations
// channel by channel, with HKLM before HKCU inside a channel. For policies HKLM also comes first,
// and the program's own name comes before "*". A folder named by the variable is final: if it
// holds no library the answer is no runtime, even with a good one registered.
TEST(LocateRuntime, TakesWhatTheOfficialLoaderTakes) {
  const std::wstring machine = machineRuntimeFolder();
  const std::wstring perUser = userRuntimeFolder();
  const std::wstring old = oldRuntimeFolder();
  const std::wstring program = testing::programName();
  // For an installed runtime the expected version is the last part of its folder, so a folder
  // ending in \machine\130.0.2849.80 gives 130.0.2849.80.
  const auto installed = [](const char* place, const std::wstring& folder) {
    return runtimeLocation{place, libraryIn(folder), folder.substr(folder.find_last_of(L'\\') + 1),
                           runtimeKind::installed};
  };
  // For a fixed-version runtime the Version member holds the whole folder, not a number. The
  // relative folder case expects the same absolute path, without its trailing backslash.
  const auto fixed = [](std::string place, const std::wstring& folder) {
    return runtimeLocation{std::move(place), libraryIn(folder), folder, runtimeKind::fixedVersion};
  };
  // Must agree with the last part of oldRuntimeFolder(), from which the loader's message takes the
  // version.
  const std::string oldText = "85.0.564.40";
  const loaderCase cases[] = {
      {"stable in HKLM",
       {{testing::machine32, machine}},
       {},
       {},
       installed("HKLM (32-bit view)", machine),
       {}},
      {"stable in HKCU only", {{testing::user, perUser}}, {}, {}, installed("HKCU", perUser), {}},
      {"a stale entry in HKLM, stable in HKCU",
       {{testing::machine32, machine + L"-uninstalled"}, {testing::user, perUser}},
       {},
       {},
       installed("HKCU", perUser),
       {"passed over HKLM (32-bit view): no runtime library at " +
        testing::utf8(libraryIn(machine + L"-uninstalled"))}},
      {"a stale entry per user is told once",
       {{testing::user, perUser + L"-uninstalled"}},
       {},
       {},
       std::nullopt,
       {"passed over HKCU: no runtime library at " + testing::utf8(libraryIn(perUser + L"-uninstalled"))}},
      {"Beta only", {{testing::user, perUser, beta}}, {}, {}, installed("HKCU, Beta channel", perUser), {}},
      {"stable per user before Beta machine-wide",
       {{testing::machine32, machine, beta}, {testing::user, perUser}},
       {},
       {},
       installed("HKCU", perUser),
       {}},
      {"Beta before Canary",
       {{testing::machine32, machine, canary}, {testing::user, perUser, beta}},
       {},
       {},
       installed("HKCU, Beta channel", perUser),
       {}},
      {"too old",
       {{testing::machine32, old}},
       {},
       {},
       std::nullopt,
       {"passed over HKLM (32-bit view): version " + oldText + " is older than 86.0.616.0"}},
      {"too old stable, then Canary",
       {{testing::machine32, old}, {testing::user, perUser, canary}},
       {},
       {},
       installed("HKCU, Canary channel", perUser),
       {"passed over HKLM (32-bit view): version " + oldText + " is older than 86.0.616.0"}},
      {"the environment names a fixed-version runtime",
       {{testing::machine32, machine}},
       {},
       perUser,
       fixed("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", perUser),
       {}},
      {"a relative folder is the program's",
       {},
       {},
       L"stand-in-runtime\\user\\131.0.2903.51\\",
       fixed("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", perUser),
       {}},
      {"the environment before the policy",
       {},
       {{HKEY_LOCAL_MACHINE, program, machine}},
       perUser,
       fixed("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", perUser),
       {}},
      {"a policy for this program",
       {{testing::machine32, machine}},
       {{HKEY_LOCAL_MACHINE, program, perUser}},
       {},
       fixed("the BrowserExecutableFolder policy in HKLM, value " + testing::utf8(program), perUser),
       {}},
      {"a policy for every program, per user",
       {},
       {{HKEY_CURRENT_USER, L"*", perUser}},
       {},
       fixed("the BrowserExecutableFolder policy in HKCU, value *", perUser),
       {}},
      {"this program's policy before every program's",
       {},
       {{HKEY_LOCAL_MACHINE, L"*", machine}, {HKEY_LOCAL_MACHINE, program, perUser}},
       {},
       fixed("the BrowserExecutableFolder policy in HKLM, value " + testing::utf8(program), perUser),
       {}},
      {"machine policy before user policy",
       {},
       {{HKEY_CURRENT_USER, program, perUser}, {HKEY_LOCAL_MACHINE, program, machine}},
       {},
       fixed("the BrowserExecutableFolder policy in HKLM, value " + testing::utf8(program), machine),
       {}},
      {"a named folder without a runtime is no runtime, not another one",
       {{testing::machine32, machine}},
       {},
       perUser + L"-gone",
       std::nullopt,
       {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names " + testing::utf8(perUser) +
        "-gone, which holds no runtime library"}},
  };
  // Taken away for the whole test, so that a value set outside it cannot reach the loader.
  const scopedVariable noDataFolder(userDataFolderVariable, std::nullopt);
  for (const loaderCase& each : cases) {
    SCOPED_TRACE(each.name);
    // Removes the policies as well as the registrations, so it has to come before both loops
    // below.
    testing::forgetAllRuntimes();
    for (const registration& entry : each.registrations)
      testing::registerRuntime(entry.place, entry.folder, entry.clientState);
    for (const policy& entry : each.policies)
      testing::setPolicy(entry.root, browserFolderPolicy, entry.name, entry.folder);
    // Set anew for each case and restored at the end of the round; a folder left over from one
    // case would outrank the registrations of the next.
    const scopedVariable folder(browserFolderVariable, each.folderVariable);
    std::vector<std::string> passedOver;
    const std::optional<runtimeLocation> taken = locateRuntime(&passedOver);
    // Ends the test on a mismatch, because the comparisons below read each.taken and may do so
    // only when both sides hold a value.
    ASSERT_EQ(taken.has_value(), each.taken.has_value());
    if (taken) {
      // Compared member by member, so that a failure shows which one differs.
      EXPECT_EQ(taken->Place, each.taken->Place);
      EXPECT_EQ(taken->Library, each.taken->Library);
      EXPECT_EQ(taken->Version, each.taken->Version);
      EXPECT_EQ(taken->Kind, each.taken->Kind);
    }
    // Compared as a whole list, so an extra line, a repeated one or a changed order fails too.
    EXPECT_EQ(passedOver, each.passedOver);
  }
  testing::forgetAllRuntimes();
}

TEST(VersionAccepted, RefusesRuntimesBeforeTheFirstRelease) {
  const struct {
    const wchar_t* version;
    bool accepted;
  } cases[] = {
      {L"86.0.616.0", true},    {L"86.0.616.1", true},
      {L"86.1.0.0", true},      {L"130.0.2849.80", true},
      {L"86.0.615.99", false},  {L"85.0.564.40", false},
      {L"9.0.616.0", false},    {L"86.0.616", false},
      {L"86.0.616.0.1", false}, {L"", false},
      {L"86..616.0", false},    {L"86.0.616.0a", false},
      {L"Application", false},  {L"1000.0.0.0", true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::utf8(each.version));
    EXPECT_EQ(versionAccepted(each.version), each.accepted);
  }
}

// Chromium goes by the last of repeated switches, so the feature joins the last list and earlier
// lists stay as they are; without a list a new switch goes at the end. Given A and then B, only
// the second becomes B,CalculateNativeWinOcclusion. Inside quotes the name goes before the closing
// one, and an empty list gets no leading comma. Only the whole name counts as already present, so
// the feature ending in Soon does not stop the addition.
TEST(WithOcclusionOff, JoinsTheLastDisableFeaturesList) {
  const struct {
    const wchar_t* given;
    const wchar_t* made;
  } cases[] = {
      {L"", L"--disable-features=CalculateNativeWinOcclusion"},
      {L"--remote-debugging-port=9222",
       L"--remote-debugging-port=9222 --disable-features=CalculateNativeWinOcclusion"},
      {L"--disable-features=Translate", L"--disable-features=Translate,CalculateNativeWinOcclusion"},
      {L"--disable-features=Translate --mute-audio",
       L"--disable-features=Translate,CalculateNativeWinOcclusion --mute-audio"},
      {L"--disable-features=A --disable-features=B",
       L"--disable-features=A --disable-features=B,CalculateNativeWinOcclusion"},
      {L"-disable-features=A", L"-disable-features=A,CalculateNativeWinOcclusion"},
      {L"--disable-features=", L"--disable-features=CalculateNativeWinOcclusion"},
      {L"--disable-features=\"A,B\" --x", L"--disable-features=\"A,B,CalculateNativeWinOcclusion\" --x"},
      {L"\"--disable-features=A\"", L"\"--disable-features=A,CalculateNativeWinOcclusion\""},
      {L"--disable-features=CalculateNativeWinOcclusion,A",
       L"--disable-features=CalculateNativeWinOcclusion,A"},
      {L"--disable-features=A,CalculateNativeWinOcclusion",
       L"--disable-features=A,CalculateNativeWinOcclusion"},
      {L"--disable-features=CalculateNativeWinOcclusionSoon",
       L"--disable-features=CalculateNativeWinOcclusionSoon,CalculateNativeWinOcclusion"},
      {L"--no-disable-features=A", L"--no-disable-features=A --disable-features=CalculateNativeWinOcclusion"},
      {L"--enable-features=CalculateNativeWinOcclusion",
       L"--enable-features=CalculateNativeWinOcclusion --disable-features=CalculateNativeWinOcclusion"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::utf8(each.given));
    EXPECT_EQ(testing::utf8(withOcclusionOff(each.given)), testing::utf8(each.made));
    // Merging again changes nothing.
    EXPECT_EQ(withOcclusionOff(withOcclusionOff(each.given)), withOcclusionOff(each.given));
  }
}

struct creationCase {
  const char* name;
  std::optional<std::wstring> arguments;           // WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS before
  std::optional<std::wstring> argumentsPolicy;     // this program's AdditionalBrowserArguments policy
  std::optional<std::wstring> folderVariable;      // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
  std::optional<std::wstring> dataFolderVariable;  // WEBVIEW2_USER_DATA_FOLDER
  std::string creation;                            // the runtime's creation call
  std::string argumentsSeen;                       // what the runtime finds
};

TEST(CreateEnvironment, HandsTheRuntimeItsFolderKindAndEnvironment) {
  const std::wstring dataFolder = L"C:\\Users\\Jo\\AppData\\Local\\TetsumadoSaver\\WebView2";
  const std::string given = testing::utf8(dataFolder);
  const std::string occlusionOff = "--disable-features=CalculateNativeWinOcclusion";
  const creationCase cases[] = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "CreateWebViewEnvironmentWithOptionsInternal(1, 0, " + given + ", no options)", occlusionOff},
      {"the user's arguments are kept", L"--remote-debugging-port=9222", std::nullopt, std::nullopt,
       std::nullopt, "CreateWebViewEnvironmentWithOptionsInternal(1, 0, " + given + ", no options)",
       "--remote-debugging-port=9222 " + occlusionOff},
      {"the user's disabled features are kept", L"--disable-features=Translate", std::nullopt, std::nullopt,
       std::nullopt, "CreateWebViewEnvironmentWithOptionsInternal(1, 0, " + given + ", no options)",
       "--disable-features=Translate,CalculateNativeWinOcclusion"},
      {"the administrator's arguments are kept", std::nullopt, L"--lang=ja", std::nullopt, std::nullopt,
       "CreateWebViewEnvironmentWithOptionsInternal(1, 0, " + given + ", no options)",
       "--lang=ja " + occlusionOff},
      {"the variable before the policy", L"--mute-audio", L"--lang=ja", std::nullopt, std::nullopt,
       "CreateWebViewEnvironmentWithOptionsInternal(1, 0, " + given + ", no options)",
       "--mute-audio " + occlusionOff},
      {"a fixed-version runtime is kind 1", std::nullopt, std::nullopt, machineRuntimeFolder(), std::nullopt,
       "CreateWebViewEnvironmentWithOptionsInternal(1, 1, " + given + ", no options)", occlusionOff},
      {"the profile folder from the environment", std::nullopt, std::nullopt, std::nullopt,
       L"D:\\Profiles\\Saver",
       "CreateWebViewEnvironmentWithOptionsInternal(1, 0, D:\\Profiles\\Saver, no options)", occlusionOff},
  };
  for (const creationCase& each : cases) {
    SCOPED_TRACE(each.name);
    testing::forgetAllRuntimes();
    // The folder variable, where a case sets it, names this same folder. The library is then the
    // same either way, and the case can differ only in the kind handed over.
    testing::registerRuntime(testing::machine32, machineRuntimeFolder());
    // Has to follow forgetAllRuntimes, which deletes the policy keys.
    if (each.argumentsPolicy)
      testing::setPolicy(HKEY_LOCAL_MACHINE, browserArgumentsPolicy, testing::programName(),
                         *each.argumentsPolicy);
    // This variable and the three below must be in place before the view is opened, because the
    // runtime's environment is recorded at creation.
    const scopedVariable arguments(browserArgumentsVariable, each.arguments);
    // Removed so that the background the runtime finds, FF000000, can only come from the code
    // under test.
    const scopedVariable background(backgroundColorVariable, std::nullopt);
    const scopedVariable folder(browserFolderVariable, each.folderVariable);
    const scopedVariable data(userDataFolderVariable, each.dataFolderVariable);
    // Constructing it clears the earlier record, so the first call below belongs to this case. It
    // must stand before openAndWait, or the creation call would be wiped.
    testing::standIn runtime;
    // Returns a view only once creation has ended well, so the record is complete when it is read.
    ASSERT_NE(testing::openAndWait(testing::makeWindow(200, 100), dataFolder, "file:///C:/page.html"),
              nullptr);
    // Taking the front of an empty list is undefined, so an empty record must end the test here.
    ASSERT_FALSE(runtime.calls().empty());
    EXPECT_EQ(runtime.calls().front(), each.creation);
    // The record is one NAME=value line for each variable, with the arguments first and a line
    // break after each, so the whole text can be compared at once.
    EXPECT_EQ(runtime.creationEnvironment(), "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=" + each.argumentsSeen +
                                                 "\nWEBVIEW2_DEFAULT_BACKGROUND_COLOR=FF000000\n");
  }
  testing::forgetAllRuntimes();
}

// The report covers the whole decision in order: what was refused, what was taken, which override
// applies and which arguments result. The stable runtime is too old here, so the search goes on to
// Beta.
TEST(RuntimeReport, SaysWhatWasTakenAndWhy) {
  // Does not count on the tests before it, which can end early and skip their own clearing.
  testing::forgetAllRuntimes();
  testing::registerRuntime(testing::machine32, oldRuntimeFolder());
  testing::registerRuntime(testing::user, userRuntimeFolder(), beta);
  const scopedVariable arguments(browserArgumentsVariable, L"--mute-audio");
  // With no folder named by the environment, the registrations above decide.
  const scopedVariable folder(browserFolderVariable, std::nullopt);
  // Outranks the folder passed to runtimeReport, which is why C:\Data\WebView2 does not appear in
  // the expected lines.
  const scopedVariable data(userDataFolderVariable, L"D:\\Profiles\\Saver");
  EXPECT_THAT(
      runtimeReport(L"C:\\Data\\WebView2"),
      ::testing::ElementsAre(
          "passed over HKLM (32-bit view): version 85.0.564.40 is older than 86.0.616.0",
          "WebView2 runtime 131.0.2903.51 registered in HKCU, Beta channel, library " +
              testing::utf8(libraryIn(userRuntimeFolder())),
          "WEBVIEW2_USER_DATA_FOLDER replaces the profile folder with D:\\Profiles\\Saver",
          "browser arguments \"--mute-audio --disable-features=CalculateNativeWinOcclusion\", default "
          "background FF000000"));
  testing::forgetAllRuntimes();
}

}  // namespace
}  // namespace tetsumado::webview2
