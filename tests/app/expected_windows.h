#pragma once
// The windows the tests expect the modes to make. A windowSpec starts plain (no bounds, no
// parent, no title, every flag off) and a test names only what its window has beyond that; the
// comparison still covers every field.
#include <string>
#include <utility>

#include "platform.h"

namespace tetsumado::testing {

class windowOf {
 public:
  explicit windowOf(windowKind kind) {
    spec_.Kind = kind;
    spec_.Bounds = {};
    spec_.Parent = 0;
    spec_.Title = "";
    spec_.PointerHidden = false;
    spec_.TopmostUntilActivated = false;
    spec_.FollowsParentSize = false;
  }

  windowOf& at(rect bounds) {
    spec_.Bounds = bounds;
    return *this;
  }
  // A preview's parent, a dialog's owner.
  windowOf& under(windowHandle parent) {
    spec_.Parent = parent;
    return *this;
  }
  windowOf& titled(std::string title) {
    spec_.Title = std::move(title);
    return *this;
  }
  windowOf& pointerHidden() {
    spec_.PointerHidden = true;
    return *this;
  }
  windowOf& topmostUntilActivated() {
    spec_.TopmostUntilActivated = true;
    return *this;
  }
  windowOf& followsParentSize() {
    spec_.FollowsParentSize = true;
    return *this;
  }

  operator windowSpec() const { return spec_; }

 private:
  windowSpec spec_;
};

}  // namespace tetsumado::testing
