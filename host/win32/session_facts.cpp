/*
 * Gathers where the process runs (its desktops, session, lock state and account) into one
 * sessionFacts, which viewsRefusedIn then judges. readSession calls the small readers in turn, and
 * currentSession keeps its result for the life of the process. The optional facts stay empty when
 * Windows does not answer, so a failed query is not mistaken for a real value.
 */
#include "session_facts.h"

#include <windows.h>
#include <wtsapi32.h>

#include <cstring>
#include <vector>

#include "text_conversion.h"

namespace tetsumado::win32 {

namespace {

// The handle is borrowed: inputDesktopName closes the one it opened, while the one from
// GetThreadDesktop must not be closed.
std::optional<std::string> desktopName(HDESK desktop) {
  if (!desktop) return std::nullopt;
  DWORD needed = 0;
  // With no buffer this call only reports the size, in bytes and not characters.
  GetUserObjectInformationW(desktop, UOI_NAME, nullptr, 0, &needed);
  if (needed == 0) return std::nullopt;
  // "Default" needs 16 bytes with its terminator, so the buffer gets 16 / 2 + 1 = 9 characters;
  // the extra zero ends the string in any case.
  std::vector<wchar_t> name(needed / sizeof(wchar_t) + 1, L'\0');
  if (!GetUserObjectInformationW(desktop, UOI_NAME, name.data(), needed, &needed)) return std::nullopt;
  return utf8From(name.data());
}

// While another desktop has the input (the sign-in screen, a consent prompt), opening it may be
// refused: then it is unknown.
std::optional<std::string> inputDesktopName() {
  const HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (!input) return std::nullopt;
  std::optional<std::string> name = desktopName(input);
  CloseDesktop(input);
  return name;
}

// An empty Elevated means unknown, but SystemAccount has no such state: false also covers an
// account that could not be read.
struct accountFacts {
  std::optional<bool> Elevated;
  bool SystemAccount = false;
};

accountFacts readAccount() {
  accountFacts facts;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return facts;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
    facts.Elevated = elevation.TokenIsElevated != 0;
  // The SID's length varies, so the first call asks for the size alone.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size > 0) {
    std::vector<unsigned char> user(size);
    if (GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
      TOKEN_USER owner{};
      // Only the fixed head is copied out; its Sid still points into user, which must outlive the
      // check below.
      std::memcpy(&owner, user.data(), sizeof owner);
      facts.SystemAccount = IsWellKnownSid(owner.User.Sid, WinLocalSystemSid) != FALSE;
    }
  }
  CloseHandle(token);
  return facts;
}

// The session's lock state from WTSQuerySessionInformationW's extended session record
// (information class 25), which mingw's headers do not declare: after its level (1) the record
// holds, at byte 16, the session's flags, 0 for locked and 1 for unlocked.
std::optional<bool> sessionLocked(DWORD session) {
  constexpr int extendedSessionInformation = 25;
  constexpr std::size_t flagsAt = 16;
  LPWSTR buffer = nullptr;
  DWORD bytes = 0;
  if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session,
                                   static_cast<WTS_INFO_CLASS>(extendedSessionInformation), &buffer,
                                   &bytes) ||
      !buffer)
    return std::nullopt;
  std::optional<bool> locked;
  DWORD level = 0;
  LONG flags = -1;
  // The record must reach past the flags: at least 16 + 4 = 20 bytes.
  if (bytes >= flagsAt + sizeof flags) {
    std::memcpy(&level, buffer, sizeof level);
    std::memcpy(&flags, reinterpret_cast<const unsigned char*>(buffer) + flagsAt, sizeof flags);
    // Flags 0 give true and 1 gives false; another level or value leaves the state unknown.
    if (level == 1 && (flags == 0 || flags == 1)) locked = flags == 0;
  }
  WTSFreeMemory(buffer);
  return locked;
}

sessionFacts readSession() {
  sessionFacts facts;
  facts.ThreadDesktop = desktopName(GetThreadDesktop(GetCurrentThreadId()));
  facts.InputDesktop = inputDesktopName();
  const accountFacts account = readAccount();
  facts.Elevated = account.Elevated;
  facts.SystemAccount = account.SystemAccount;
  DWORD session = 0;
  if (ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
    facts.SessionId = session;
    facts.Locked = sessionLocked(session);
  }
  const DWORD console = WTSGetActiveConsoleSessionId();
  // 0xFFFFFFFF is Windows' answer while no session is attached to the console.
  if (console != 0xFFFFFFFF) facts.ConsoleSessionId = console;
  return facts;
}

}  // namespace

const sessionFacts& currentSession() {
  // Read at the first call and not again: a session locked later still shows its earlier state.
  static const sessionFacts facts = readSession();
  return facts;
}

refusedPlace refusedHere() {
  return viewsRefusedIn(currentSession());
}

}  // namespace tetsumado::win32
