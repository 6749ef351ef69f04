// Another client of the session's idle protocols, for the idle watch's tests:
//   idle_probe idle MS    prints "armed", then "idle" once the compositor reports MS ms idle
//   idle_probe inhibit    a small window holding an idle inhibitor; prints "inhibiting", then
//                         holds it until it is ended
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// State shared between main and the Wayland callbacks, which receive its address as their data
// pointer. A protocol pointer stays null when the compositor doesn't offer that interface, so main
// checks those it needs before use. The two flags are set inside event dispatch and end main's
// waiting loops.
struct globals {
  wl_seat* Seat = nullptr;
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  xdg_wm_base* Shell = nullptr;
  zwp_idle_inhibit_manager_v1* Inhibits = nullptr;
  org_kde_kwin_idle* KdeIdle = nullptr;
  ext_idle_notifier_v1* Notifier = nullptr;
  bool Configured = false;
  bool Idle = false;
};

// The cast is unchecked, so the interface passed must be the one that describes the template type.
template <class type>
type* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t version) {
  return static_cast<type*>(wl_registry_bind(registry, name, interface, version));
}

// Runs once per offered global, during main's first roundtrip. Version 1 is bound whatever the
// compositor offers, so the listeners need only the events of that version. If an interface is
// offered twice, as with two seats, the later one replaces the earlier.
void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto& g = *static_cast<globals*>(data);
  const std::string_view offered = interface;
  if (offered == wl_seat_interface.name) g.Seat = bind<wl_seat>(registry, name, &wl_seat_interface, 1);
  if (offered == wl_compositor_interface.name)
    g.Compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, 1);
  if (offered == wl_shm_interface.name) g.Shm = bind<wl_shm>(registry, name, &wl_shm_interface, 1);
  if (offered == xdg_wm_base_interface.name) g.Shell = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, 1);
  if (offered == zwp_idle_inhibit_manager_v1_interface.name)
    g.Inhibits = bind<zwp_idle_inhibit_manager_v1>(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1);
  if (offered == org_kde_kwin_idle_interface.name)
    g.KdeIdle = bind<org_kde_kwin_idle>(registry, name, &org_kde_kwin_idle_interface, 1);
  if (offered == ext_idle_notifier_v1_interface.name)
    g.Notifier = bind<ext_idle_notifier_v1>(registry, name, &ext_idle_notifier_v1_interface, 1);
}

// Being noreturn, it lets callers use a pointer straight after their check. The reason goes to
// standard error, which keeps standard output to the status lines.
[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "idle_probe: %s\n", why);
  std::exit(1);
}

// The flush matters because output to a pipe is buffered in full: a reader would otherwise not see
// the line while the probe blocks in dispatch.
void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Each pixel takes four bytes, so 200 by 120 gives a stride of 800 and 96000 bytes. Filling every
// byte with 0x80 sets red, green and blue alike, which is mid grey; the fourth byte is ignored in
// XRGB8888.
wl_buffer* greyBuffer(wl_shm* shm, int width, int height) {
  const int stride = width * 4, bytes = stride * height;
  const int fd = memfd_create("idle-probe", MFD_CLOEXEC);
  // A new memfd is empty, so it must be given its size before it is mapped and shared.
  if (fd < 0 || ftruncate(fd, bytes) != 0) fail("no shared memory");
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) fail("no shared memory");
  std::memset(pixels, 0x80, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, bytes);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive on the compositor's side, and libwayland duplicates
  // the descriptor when it queues the request, so both can be let go here.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) fail("idle MS or inhibit");
  const std::string_view what = argv[1];
  wl_display* display = wl_display_connect(nullptr);
  if (!display) fail("no Wayland display");
  globals g;
  // Listeners are static because libwayland keeps the pointer to them and does not copy the table.
  static const wl_registry_listener registryListener = {announce, [](void*, wl_registry*, std::uint32_t) {}};
  wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &g);
  // Globals arrive as events, so the pointers are filled only once this roundtrip has dispatched
  // them.
  wl_display_roundtrip(display);
  if (!g.Seat) fail("no seat");

  if (what == "idle" && argc > 2) {
    const auto ms = static_cast<std::uint32_t>(std::atoi(argv[2]));
    // The ext protocol is preferred when both are offered. The two requests take the seat and the
    // timeout in opposite order.
    if (g.Notifier) {
      static const ext_idle_notification_v1_listener listener = {
          [](void* data, ext_idle_notification_v1*) { static_cast<globals*>(data)->Idle = true; },
          [](void*, ext_idle_notification_v1*) {}};
      ext_idle_notification_v1_add_listener(ext_idle_notifier_v1_get_idle_notification(g.Notifier, ms, g.Seat),
                                            &listener, &g);
    } else if (g.KdeIdle) {
      static const org_kde_kwin_idle_timeout_listener listener = {
          [](void* data, org_kde_kwin_idle_timeout*) { static_cast<globals*>(data)->Idle = true; },
          [](void*, org_kde_kwin_idle_timeout*) {}};
      org_kde_kwin_idle_timeout_add_listener(org_kde_kwin_idle_get_idle_timeout(g.KdeIdle, g.Seat, ms), &listener,
                                             &g);
    } else {
      fail("no idle protocol");
    }
    // Waits until the compositor has handled the request, so "armed" is not printed too early.
    // With a short timeout the idle event may already arrive here, and the loop below is then
    // skipped.
    wl_display_roundtrip(display);
    say("armed");
    // Dispatch blocks until events come and runs the handlers. The resume handlers do nothing, so
    // an idle report is never taken back.
    while (!g.Idle)
      if (wl_display_dispatch(display) < 0) fail("the display went away");
    say("idle");
    return 0;
  }

  if (what == "inhibit") {
    if (!g.Compositor || !g.Shm || !g.Shell || !g.Inhibits) fail("no window or inhibitor protocols");
    static const xdg_wm_base_listener ping = {
        [](void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }};
    // Pings must be answered, or the compositor may treat the window as unresponsive.
    xdg_wm_base_add_listener(g.Shell, &ping, nullptr);
    wl_surface* surface = wl_compositor_create_surface(g.Compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(g.Shell, surface);
    static const xdg_surface_listener configured = {[](void* data, xdg_surface* s, std::uint32_t serial) {
      xdg_surface_ack_configure(s, serial);
      static_cast<globals*>(data)->Configured = true;
    }};
    xdg_surface_add_listener(shellSurface, &configured, &g);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_set_title(toplevel, "idle inhibitor");
    xdg_toplevel_set_app_id(toplevel, "idle-probe");
    // This first commit carries no buffer on purpose: xdg-shell requires the surface to be
    // configured, and that acknowledged, before content is attached.
    wl_surface_commit(surface);
    while (!g.Configured)
      if (wl_display_dispatch(display) < 0) fail("the display went away");
    wl_surface_attach(surface, greyBuffer(g.Shm, 200, 120), 0, 0);
    wl_surface_commit(surface);
    // An inhibitor counts only while its surface is visible, so it follows the commit that gives
    // the window its content.
    zwp_idle_inhibit_manager_v1_create_inhibitor(g.Inhibits, surface);
    wl_display_roundtrip(display);
    say("inhibiting");
    // The empty body is enough, since dispatch itself answers pings. The loop holds the window and
    // inhibitor until the process is ended or the connection fails.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
  }
  // Reached for an unknown mode, and also for "idle" without its milliseconds.
  fail("idle MS or inhibit");
}
