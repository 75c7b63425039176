/*
 * Answers where the program keeps its data and assets, and what device, language and clock offset
 * it runs with. The paths and the device identifier sit in one record behind a mutex; each is
 * worked out on first request unless a setter supplied it, and Reset forgets them all. The device
 * identifier is a file in the data folder, so changing that folder also drops the cached
 * identifier. The mutex is not recursive, so a method that needs another getter calls it while not
 * holding the lock. Model, language and clock offset are read anew on each call.
 */
#include "platform/AppInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

#include "platform/Log.h"

#ifndef IB_VERSION
#define IB_VERSION "0.0.0"
#endif
#ifndef IB_STREAMING_DIR
#define IB_STREAMING_DIR ""
#endif
#ifndef IB_ASSETS_DIR
#define IB_ASSETS_DIR ""
#endif

namespace fs = std::filesystem;

namespace ib {
namespace {

// An optional without a value means "not worked out yet", and the next getter fills it in. The
// mutex must be held around every access.
struct Facts {
  std::mutex mutex;
  std::optional<std::string> dataPath, streamingPath, packagePath, sourcePath;
  std::optional<std::string> deviceId;
  // Set once creating the current folder has been tried, whether or not it worked, so a failure is
  // logged once per path.
  bool dataPathMade = false;
};

// A function-local static is built on first use and its construction is thread-safe, so callers
// need no set-up step.
Facts& F() {
  static Facts f;
  return f;
}

// One leading slash is kept so that the root stays a valid path: "data\maps\" becomes "data/maps"
// and "//" becomes "/".
std::string Slashes(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// An unset variable reads as an empty one. The null test is needed because a std::string must not
// be built from a null pointer.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// On Linux this link points at the running binary. If it cannot be read, the current directory
// stands in.
std::string ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// The error_code overload makes an unreadable path count as "not a directory" instead of throwing.
bool IsDir(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

std::string DefaultDataPath() {
  std::string xdg = Env("XDG_DATA_HOME");
  // The XDG rules say a relative value is to be ignored.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/inkbridge";
  std::string home = Env("HOME");
  if (home.empty()) home = ".";
  return home + "/.local/share/inkbridge";
}

// A folder beside the executable wins over the one set at build time. When neither exists the
// first is still returned, so later errors name the place where assets are expected.
std::string DefaultStreamingPath() {
  std::string beside = ExecutableDir() + "/streamingassets";
  if (IsDir(beside)) return beside;
  if (IsDir(IB_STREAMING_DIR)) return IB_STREAMING_DIR;
  return beside;
}

// The cast matters: isxdigit is undefined for negative char values, which bytes above 127 can be.
bool IsDeviceId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string NewDeviceId() {
  std::random_device rd;
  std::ostringstream s;
  s << std::hex;
  for (int i = 0; i < 4; ++i) {
    uint32_t word = rd();
    // Digits go out one at a time from the top, shifts 28 down to 0, so leading zeros stay: 0x2A
    // is written as 0000002a. Four words of 8 digits make the 32 that IsDeviceId asks for.
    for (int n = 0; n < 8; ++n) s << ((word >> (28 - 4 * n)) & 0xF);
  }
  return s.str();
}

std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

}  // namespace

std::string AppInfo::DataPath() {
  Facts& f = F();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (!f.dataPath) f.dataPath = DefaultDataPath();
  if (!f.dataPathMade) {
    std::error_code ec;
    // A failure is logged but the path is returned all the same, so callers must still handle
    // files that do not open.
    fs::create_directories(*f.dataPath, ec);
    if (ec) Log::Error("cannot create the data folder ", *f.dataPath, ": ", ec.message());
    f.dataPathMade = true;
  }
  return *f.dataPath;
}

void AppInfo::SetDataPath(const std::string& dir) {
  std::lock_guard<std::mutex> lock(F().mutex);
  F().dataPath = Slashes(dir);
  F().dataPathMade = false;
  // The identifier belongs to the folder, so the next DeviceId call reads or creates the one in
  // the new place.
  F().deviceId.reset();
}

std::string AppInfo::StreamingAssetsPath() {
  std::lock_guard<std::mutex> lock(F().mutex);
  if (!F().streamingPath) F().streamingPath = DefaultStreamingPath();
  return *F().streamingPath;
}

void AppInfo::SetStreamingAssetsPath(const std::string& dir) {
  std::lock_guard<std::mutex> lock(F().mutex);
  F().streamingPath = Slashes(dir);
}

std::string AppInfo::PackagePath() {
  {
    std::lock_guard<std::mutex> lock(F().mutex);
    if (F().packagePath) return *F().packagePath;
  }
  // The lock is released by now, as StreamingAssetsPath takes the same mutex. The default is not
  // stored, so it follows later changes of the streaming folder.
  return StreamingAssetsPath() + "/inkbridge.pkg";
}

void AppInfo::SetPackagePath(const std::string& file) {
  std::lock_guard<std::mutex> lock(F().mutex);
  F().packagePath = Slashes(file);
}

std::string AppInfo::SourceAssetsPath() {
  std::lock_guard<std::mutex> lock(F().mutex);
  if (!F().sourcePath) F().sourcePath = IsDir(IB_ASSETS_DIR) ? IB_ASSETS_DIR : "";
  return *F().sourcePath;
}

void AppInfo::SetSourceAssetsPath(const std::string& dir) {
  std::lock_guard<std::mutex> lock(F().mutex);
  F().sourcePath = dir.empty() ? dir : Slashes(dir);
}

std::string AppInfo::Version() { return IB_VERSION; }

std::string AppInfo::DeviceId() {
  // DataPath locks the mutex itself, so it has to run before the lock below. It also tries to
  // create the folder the file goes into.
  std::string file = DataPath() + "/device_id";
  std::lock_guard<std::mutex> lock(F().mutex);
  if (F().deviceId) return *F().deviceId;
  std::string id;
  {
    std::ifstream in(file);
    if (in) std::getline(in, id);
  }
  id = Trim(id);
  // A missing, cut short or altered file all end up here; only a file that exists earns the
  // warning, so a first run stays quiet.
  if (!IsDeviceId(id)) {
    std::error_code ec;
    if (fs::exists(file, ec)) Log::Warning("device identifier file ", file, " is unreadable; making a new identifier");
    id = NewDeviceId();
    // Written beside and renamed so that a crash never leaves half an identifier.
    std::string tmp = file + ".tmp";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << id << "\n";
      out.flush();
      if (!out) Log::Error("cannot write the device identifier to ", tmp);
    }
    fs::rename(tmp, file, ec);
    if (ec) Log::Error("cannot keep the device identifier in ", file, ": ", ec.message());
  }
  // Kept even when writing failed, so the identifier does not change from call to call within the
  // run.
  F().deviceId = id;
  return id;
}

std::string AppInfo::DeviceModel() {
  std::string model;
  {
    std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
    if (in) std::getline(in, model);
  }
  model = Trim(model);
  // Firmware placeholders say nothing about the machine.
  if (!model.empty() && model != "To Be Filled By O.E.M." && model != "System Product Name" &&
      model != "Default string")
    return model;
  // Without a usable firmware name the kernel's name and machine type serve, for example "Linux
  // x86_64".
  utsname u{};
  if (uname(&u) == 0) return std::string(u.sysname) + " " + u.machine;
  return "Unknown";
}

std::string AppInfo::LanguageNameForLocale(const std::string& locale) {
  std::string code;
  // Only the leading letters count, in lower case: "pt_BR.UTF-8" gives "pt". The "C" locale gives
  // "c", which is not in the table, so the result is "Unknown".
  for (char c : locale) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static const std::pair<const char*, const char*> kNames[] = {
      {"af", "Afrikaans"},  {"ar", "Arabic"},    {"bg", "Bulgarian"}, {"bn", "Bengali"},    {"ca", "Catalan"},
      {"cs", "Czech"},      {"da", "Danish"},    {"de", "German"},    {"el", "Greek"},      {"en", "English"},
      {"es", "Spanish"},    {"et", "Estonian"},  {"eu", "Basque"},    {"fa", "Persian"},    {"fi", "Finnish"},
      {"fr", "French"},     {"he", "Hebrew"},    {"hi", "Hindi"},     {"hr", "Croatian"},   {"hu", "Hungarian"},
      {"id", "Indonesian"}, {"is", "Icelandic"}, {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},
      {"lt", "Lithuanian"}, {"lv", "Latvian"},   {"ms", "Malay"},     {"nb", "Norwegian"},  {"nl", "Dutch"},
      {"nn", "Norwegian"},  {"no", "Norwegian"}, {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},
      {"ru", "Russian"},    {"sk", "Slovak"},    {"sl", "Slovenian"}, {"sr", "Serbian"},    {"sv", "Swedish"},
      {"th", "Thai"},       {"tr", "Turkish"},   {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"zh", "Chinese"},
  };
  for (const auto& [c, name] : kNames)
    if (code == c) return name;
  return "Unknown";
}

std::string AppInfo::SystemLanguage() {
  // The same order the C library consults for message texts.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = Env(var);
    // The first variable that is not empty decides, even if its language turns out to be unknown.
    if (!v.empty()) return LanguageNameForLocale(v);
  }
  return "Unknown";
}

long AppInfo::UtcOffsetSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds east of UTC with daylight saving included, so 7200 for a zone two hours ahead. It can
  // change while the program runs.
  return local.tm_gmtoff;
}

// Zones with a part hour keep their fraction: 19800 seconds is 5.5.
double AppInfo::UtcOffsetHours() { return static_cast<double>(UtcOffsetSeconds()) / 3600.0; }

// Only the memory is cleared; the identifier file stays on disk and is read again by the next
// DeviceId call.
void AppInfo::Reset() {
  std::lock_guard<std::mutex> lock(F().mutex);
  F().dataPath.reset();
  F().streamingPath.reset();
  F().packagePath.reset();
  F().sourcePath.reset();
  F().deviceId.reset();
  F().dataPathMade = false;
}

}  // namespace ib
