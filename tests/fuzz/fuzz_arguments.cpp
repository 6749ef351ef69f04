// The command line comes from whoever starts the program: any arguments give one sane decision.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // NUL bytes separate the arguments, as they would in argv.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  if (size == 0) args.clear();
  const auto decision = tetsumado::decideLaunch(args);
  using tetsumado::launchMode;
  if (decision.Mode == launchMode::preview && decision.Handle == 0) std::abort();
  if ((decision.Mode == launchMode::full || decision.Mode == launchMode::none) && decision.Handle != 0)
    std::abort();
  if (!args.empty()) tetsumado::readWindowHandle(args.back());
  return 0;
}
