// The X server's IDLETIME counter (SYNC extension): one alarm for "idle for the wait", and once it
// fires one for "the counter went back down", so the server wakes us only when something changes.
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <glib-unix.h>

#include <cstring>

#include "event_log.h"
#include "idle_sources.h"

namespace tetsumado::gtk {

namespace {

// Splits a value into the two halves XSync wants, the low one unsigned and the high one signed:
// 4294967301 becomes high 1 and low 5.
XSyncValue syncValue(std::int64_t value) {
  XSyncValue out;
  XSyncIntsToValue(&out, static_cast<unsigned int>(value & 0xFFFFFFFF), static_cast<int>(value >> 32));
  return out;
}

// The reverse of syncValue. The low half is unsigned, so widening it cannot spill sign bits into
// the high half.
std::int64_t plainValue(const XSyncValue& value) {
  return (static_cast<std::int64_t>(XSyncValueHigh32(value)) << 32) | XSyncValueLow32(value);
}

// Works with a single alarm that is turned around each time it fires: away_ false means it waits
// for the counter to rise, true that it waits for it to fall. Owns the display.
class xReporter : public idleReporter {
 public:
  xReporter(Display* display, XSyncCounter counter, int eventBase, idleReports reports)
      : display_(display), counter_(counter), eventBase_(eventBase), reports_(std::move(reports)) {
    watch_ = g_unix_fd_add(ConnectionNumber(display_), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &xReporter::readable, this);
  }
  ~xReporter() override {
    if (watch_) g_source_remove(watch_);
    if (alarm_) XSyncDestroyAlarm(display_, alarm_);
    XCloseDisplay(display_);
  }

  // With 20000 ms already idle and a wait of 300000, the alarm is set at 320000. If the counter
  // cannot be read, the idle time is taken as 0.
  void arm(std::uint32_t waitMs) override {
    waitMs_ = waitMs;
    // Counted from now: the idle time already there is added to the wait.
    XSyncValue now;
    std::int64_t idle = 0;
    if (XSyncQueryCounter(display_, counter_, &now)) idle = plainValue(now);
    setAlarm(XSyncPositiveComparison, idle + waitMs);
    away_ = false;
  }

 private:
  // A comparison also fires at once if it already holds, so a threshold passed in the meantime is
  // not missed. With a delta of 0 the server makes the alarm inactive after it fires, which is why
  // each firing in readable sets it again.
  void setAlarm(XSyncTestType test, std::int64_t value) {
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = counter_;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.wait_value = syncValue(value);
    attributes.trigger.test_type = test;
    attributes.delta = syncValue(0);
    attributes.events = True;
    const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta |
                               XSyncCAEvents;
    // The same alarm is changed rather than replaced, so its id stays valid for the test in
    // readable.
    if (alarm_)
      XSyncChangeAlarm(display_, alarm_, mask, &attributes);
    else
      alarm_ = XSyncCreateAlarm(display_, mask, &attributes);
    XFlush(display_);
  }

  static gboolean readable(int, GIOCondition condition, gpointer self) {
    auto* me = static_cast<xReporter*>(self);
    if (condition & (G_IO_HUP | G_IO_ERR)) {
      logEvent("the X connection ended");
      me->watch_ = 0;
      me->reports_.Gone();
      return G_SOURCE_REMOVE;
    }
    // Empties Xlib's own queue. Events already read from the socket no longer make the descriptor
    // readable, and one left here would wait until the server sent something else.
    while (XPending(me->display_)) {
      XEvent event;
      XNextEvent(me->display_, &event);
      // The server assigns the extension's event numbers at run time, hence the base.
      if (event.type != me->eventBase_ + XSyncAlarmNotify) continue;
      const auto& fired = reinterpret_cast<const XSyncAlarmNotifyEvent&>(event);
      if (fired.alarm != me->alarm_ || fired.state == XSyncAlarmDestroyed) continue;
      const std::int64_t value = plainValue(fired.counter_value);
      // The event carries both the counter and the threshold, so it shows which way the alarm
      // fired; away_ must agree. A reading of 320004 sets the falling alarm at 320003, and the
      // next input, taking the counter to 0, fires it.
      if (!me->away_ && XSyncValueGreaterOrEqual(fired.counter_value, fired.alarm_value)) {
        me->away_ = true;
        // Any input sets the counter back to 0, below what it reads now.
        me->setAlarm(XSyncNegativeComparison, value > 0 ? value - 1 : 0);
        // Called after the alarm has been turned around, so that an arm made from inside the
        // handler has the last word.
        me->reports_.Away();
      } else if (me->away_ && XSyncValueLessThan(fired.counter_value, fired.alarm_value)) {
        me->away_ = false;
        // The input has just restarted the counter, so the wait is used as it is, with no idle
        // time added as in arm.
        me->setAlarm(XSyncPositiveComparison, me->waitMs_);
        me->reports_.Back();
      }
    }
    return G_SOURCE_CONTINUE;
  }

  Display* display_;
  XSyncCounter counter_;
  int eventBase_;
  idleReports reports_;
  XSyncAlarm alarm_ = None;
  std::uint32_t waitMs_ = 0;
  bool away_ = false;
  guint watch_ = 0;
};

}  // namespace

// Gives null without a display, without the SYNC extension or without an IDLETIME counter, closing
// the connection in the last two cases. Otherwise the reporter takes the display over.
std::unique_ptr<idleReporter> xIdle(idleReports reports) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  XSyncCounter counter = None;
  if (XSyncQueryExtension(display, &eventBase, &errorBase) && XSyncInitialize(display, &major, &minor)) {
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    for (int i = 0; i < count; ++i)
      if (std::strcmp(counters[i].name, "IDLETIME") == 0) counter = counters[i].counter;
    // The counter's id was copied out of the list and remains valid after the list is freed.
    if (counters) XSyncFreeSystemCounterList(counters);
  }
  if (counter == None) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<xReporter>(display, counter, eventBase, std::move(reports));
}

}  // namespace tetsumado::gtk
