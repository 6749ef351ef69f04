#pragma once
// Whether anyone can see a host window's page. A page nobody can see should rest: its view is
// made invisible to the web engine, which tells the page its document is hidden and stops giving
// it display frames. Both hosts gather the facts; these functions decide.
#include <cstdint>
#include <optional>

namespace tetsumado {

// What the session's display status notification says (Windows): 0 off, 1 on, 2 dimmed.
enum class displayPower { off, on, dimmed };

// The notification's value; nothing for a value it does not define.
std::optional<displayPower> displayPowerFrom(std::uint32_t value);

// A dimmed display still shows the picture; only one that is off hides it.
bool displaysLit(displayPower power);

// What the X server's DPMS extension says about the monitors.
struct dpmsReading {
  bool Capable = false;     // the server has the extension
  bool Enabled = false;     // DPMS is switched on
  std::uint16_t Level = 0;  // DPMSModeOn 0, Standby 1, Suspend 2, Off 3
};

// A monitor in standby, suspend or off shows nothing. A server without the extension, or with
// it switched off, never powers a monitor down, so its monitors count as lit.
bool monitorsLit(const dpmsReading& reading);

struct sightFacts {
  bool DisplaysLit = true;    // the displays are powered (a dimmed display is still seen)
  bool WindowShown = true;    // mapped / shown, not minimised
  bool FullyCovered = false;  // other windows cover every pixel of it
  bool Composited = true;     // the compositor still draws it (asks it for frames)
};

bool pageSeen(const sightFacts& facts);

}  // namespace tetsumado
