#include "output_power.h"

#include <gdk/gdk.h>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#include <wayland-client.h>
#endif

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "event_log.h"

namespace tetsumado::gtk {

#ifdef GDK_WINDOWING_WAYLAND

namespace {

// zwlr_output_power_manager_v1 and zwlr_output_power_v1, version 1, as the protocol lists them
// (libwayland takes the argument types as a mutable array).
extern const wl_interface powerInterface;

const wl_interface* noObjects[] = {nullptr};
const wl_interface* getOutputPowerArgs[] = {&powerInterface, &wl_output_interface};

const wl_message managerRequests[] = {
    {"get_output_power", "no", getOutputPowerArgs},
    {"destroy", "", noObjects},
};
const wl_interface managerInterface = {"zwlr_output_power_manager_v1", 1, 2, managerRequests, 0, nullptr};

const wl_message powerRequests[] = {
    {"set_mode", "u", noObjects},
    {"destroy", "", noObjects},
};
const wl_message powerEvents[] = {
    {"mode", "u", noObjects},
    {"failed", "", noObjects},
};
const wl_interface powerInterface = {"zwlr_output_power_v1", 1, 2, powerRequests, 2, powerEvents};

// KWin's org_kde_kwin_dpms_manager and org_kde_kwin_dpms, version 1: an object per output that
// the compositor keeps telling of its mode, so nothing is polled there.
extern const wl_interface kdeDpmsInterface;

const wl_interface* kdeGetArgs[] = {&kdeDpmsInterface, &wl_output_interface};
const wl_message kdeManagerRequests[] = {{"get", "no", kdeGetArgs}};
const wl_interface kdeManagerInterface = {"org_kde_kwin_dpms_manager", 1, 1, kdeManagerRequests, 0, nullptr};
const wl_message kdeDpmsRequests[] = {{"set", "u", noObjects}, {"release", "", noObjects}};
const wl_message kdeDpmsEvents[] = {{"supported", "u", noObjects}, {"mode", "u", noObjects}, {"done", "", noObjects}};
const wl_interface kdeDpmsInterface = {"org_kde_kwin_dpms", 1, 2, kdeDpmsRequests, 3, kdeDpmsEvents};

constexpr std::uint32_t kdeGet = 0;
constexpr std::uint32_t kdeModeOn = 0;

struct kdeOutput {
  GdkMonitor* Monitor;  // holds a reference
  bool Supported = false;
  std::uint32_t Mode = kdeModeOn;
};

struct kdeListener {
  void (*Supported)(void* data, wl_proxy* dpms, std::uint32_t supported);
  void (*Mode)(void* data, wl_proxy* dpms, std::uint32_t mode);
  void (*Done)(void* data, wl_proxy* dpms);
};

constexpr std::uint32_t getOutputPower = 0;
constexpr std::uint32_t powerDestroy = 1;
constexpr std::uint32_t modeOff = 0;

struct powerListener {
  void (*Mode)(void* data, wl_proxy* power, std::uint32_t mode);
  void (*Failed)(void* data, wl_proxy* power);
};

struct state {
  void (*Ready)() = nullptr;
  void (*Changed)() = nullptr;
  wl_registry* Registry = nullptr;
  wl_proxy* Manager = nullptr;
  wl_proxy* KdeManager = nullptr;
  std::map<GdkMonitor*, bool> Powered;  // each key holds a reference
  bool RefusedTold = false;
};

state& current() {
  static state all;
  return all;
}

std::string describe(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  return std::to_string(area.width) + " x " + std::to_string(area.height) + " at " + std::to_string(area.x) +
         ", " + std::to_string(area.y);
}

void forget(wl_proxy* power, GdkMonitor* monitor) {
  wl_proxy_destroy(power);
  g_object_unref(monitor);
}

void onMode(void* data, wl_proxy* power, std::uint32_t mode) {
  auto* monitor = static_cast<GdkMonitor*>(data);
  state& now = current();
  const bool powered = mode != modeOff;
  const auto found = now.Powered.find(monitor);
  const bool before = found == now.Powered.end() || found->second;
  if (found != now.Powered.end()) found->second = powered;
  forget(power, monitor);
  if (found == now.Powered.end() || before == powered) return;
  logEvent("output " + describe(monitor) + (powered ? " powered on" : " powered off"));
  if (now.Changed) now.Changed();
}

// Another program holding the output's power, or an output that went away: nothing learnt.
void onFailed(void* data, wl_proxy* power) {
  auto* monitor = static_cast<GdkMonitor*>(data);
  state& now = current();
  if (!now.RefusedTold) {
    now.RefusedTold = true;
    logEvent("the compositor did not tell the power of output " + describe(monitor));
  }
  forget(power, monitor);
}

const powerListener listener = {onMode, onFailed};

void onKdeSupported(void* data, wl_proxy*, std::uint32_t supported) {
  static_cast<kdeOutput*>(data)->Supported = supported != 0;
}

void onKdeMode(void* data, wl_proxy*, std::uint32_t mode) {
  static_cast<kdeOutput*>(data)->Mode = mode;
}

// Standby, suspend and off all show nothing; an output that cannot tell counts as powered.
void onKdeDone(void* data, wl_proxy*) {
  const auto* output = static_cast<kdeOutput*>(data);
  state& now = current();
  const bool powered = !output->Supported || output->Mode == kdeModeOn;
  auto [found, added] = now.Powered.emplace(output->Monitor, true);
  if (added) g_object_ref(output->Monitor);
  if (found->second == powered) return;
  found->second = powered;
  logEvent("output " + describe(output->Monitor) + (powered ? " powered on" : " powered off"));
  if (now.Changed) now.Changed();
}

const kdeListener kdeListening = {onKdeSupported, onKdeMode, onKdeDone};

// Each output's object lives as long as the process: KWin tells its changes through it.
void followKdeOutputs(wl_display* connection) {
  state& now = current();
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    wl_output* output = gdk_wayland_monitor_get_wl_output(monitor);
    if (!output) continue;
    auto* dpms = static_cast<wl_proxy*>(wl_proxy_marshal_flags(now.KdeManager, kdeGet, &kdeDpmsInterface,
                                                               wl_proxy_get_version(now.KdeManager), 0, nullptr,
                                                               output));
    if (!dpms) continue;
    wl_proxy_add_listener(dpms, reinterpret_cast<void (**)(void)>(const_cast<kdeListener*>(&kdeListening)),
                          new kdeOutput{static_cast<GdkMonitor*>(g_object_ref(monitor))});
  }
  wl_display_flush(connection);
}

void onGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  state& now = current();
  if (!now.Manager && std::strcmp(interface, managerInterface.name) == 0)
    now.Manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
  else if (!now.KdeManager && std::strcmp(interface, kdeManagerInterface.name) == 0)
    now.KdeManager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kdeManagerInterface, 1));
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// The compositor has listed its globals by the time it answers the sync after the registry.
void onListed(void*, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  state& now = current();
  wl_registry_destroy(now.Registry);
  now.Registry = nullptr;
  if (!now.Manager && now.KdeManager) {
    followKdeOutputs(gdk_wayland_display_get_wl_display(gdk_display_get_default()));
    return;
  }
  if (!now.Manager) {
    logEvent(
        "the compositor does not tell when it powers outputs down (no zwlr_output_power_manager_v1): "
        "the show rests there only while its windows are hidden");
    return;
  }
  if (now.Ready) now.Ready();
}

const wl_callback_listener listedListener = {onListed};

}  // namespace

// The registry and every object here stay on the connection's default queue, which GDK
// dispatches from its own main-loop source: no read of ours competes with GDK's.
void watchOutputPower(void (*ready)(), void (*changed)()) {
  state& now = current();
  GdkDisplay* display = gdk_display_get_default();
  if (now.Ready || !display || !GDK_IS_WAYLAND_DISPLAY(display)) return;
  now.Ready = ready;
  now.Changed = changed;
  wl_display* connection = gdk_wayland_display_get_wl_display(display);
  now.Registry = wl_display_get_registry(connection);
  wl_registry_add_listener(now.Registry, &registryListener, nullptr);
  wl_callback_add_listener(wl_display_sync(connection), &listedListener, nullptr);
  wl_display_flush(connection);
}

// wlroots lets one client at a time hold an output's power object, and refuses it to any other
// (swayidle's wlopm, a shell): so each object is asked for and given up in the same flush. The
// compositor answers the asking with the output's mode before it handles the giving up; the
// proxy is destroyed only once that answer is in.
void readOutputPower() {
  state& now = current();
  GdkDisplay* display = gdk_display_get_default();
  if (!now.Manager || !display) return;
  std::map<GdkMonitor*, bool> kept;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    wl_output* output = gdk_wayland_monitor_get_wl_output(monitor);
    if (!output) continue;
    const auto found = now.Powered.find(monitor);
    kept.emplace(g_object_ref(monitor), found == now.Powered.end() || found->second);
    auto* power = static_cast<wl_proxy*>(wl_proxy_marshal_flags(
        now.Manager, getOutputPower, &powerInterface, wl_proxy_get_version(now.Manager), 0, nullptr, output));
    if (!power) continue;
    wl_proxy_add_listener(power, reinterpret_cast<void (**)(void)>(const_cast<powerListener*>(&listener)),
                          g_object_ref(monitor));
    wl_proxy_marshal_flags(power, powerDestroy, nullptr, wl_proxy_get_version(power), 0);
  }
  for (auto& [monitor, powered] : now.Powered) g_object_unref(monitor);
  now.Powered = std::move(kept);
  wl_display_flush(gdk_wayland_display_get_wl_display(display));
}

bool outputPowered(GdkMonitor* monitor) {
  const auto& powered = current().Powered;
  const auto found = powered.find(monitor);
  return found == powered.end() || found->second;
}

#else

void watchOutputPower(void (*)(), void (*)()) {}
void readOutputPower() {}
bool outputPowered(GdkMonitor*) {
  return true;
}

#endif

}  // namespace tetsumado::gtk
