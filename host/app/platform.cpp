/*
 * Hands out car orders through the platform, drawn afresh on each call.
 */
#include "platform.h"

#include "cars.h"

namespace tetsumado {

std::array<int, 9> platform::carOrder() {
  return randomCarOrder();
}

}  // namespace tetsumado
