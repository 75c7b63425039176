// A settings file in the data folder, read and asked for every known key.
#include <unistd.h>

#include <cstdlib>

#include "FuzzScene.h"
#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ib::fuzz::SetUpOnce();
  // The process id in the name keeps fuzzers that run side by side off each other's file. The exit
  // hook builds the name again because atexit takes a plain function, which cannot capture p.
  static const std::string path = [] {
    std::string p = "/tmp/ib-fuzz-settings-" + std::to_string(getpid()) + ".json";
    std::atexit([] { std::remove(("/tmp/ib-fuzz-settings-" + std::to_string(getpid()) + ".json").c_str()); });
    return p;
  }();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, so that Load below finds them on disk.
    std::fclose(f);
  }
  ib::Settings::Reset();
  ib::Settings::Load(path);
  (void)ib::Settings::ApiHost();
  (void)ib::Settings::GetInt("adDelayMs", 500);
  (void)ib::Settings::GetFloat("adFillRate", 1);
  (void)ib::Settings::GetBool("traceInput");
  (void)ib::Settings::Has("adsOn");
  return 0;
}
