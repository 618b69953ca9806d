/*
 * Runs preflight: it measures the machine once, turns the measurements into eight checks with
 * fixed ids, and folds them into a report. The fatal checks (os, arch, version, home, disk) decide
 * the report's ok. The non-fatal ones (glass, ram, chrome) only inform. All measuring happens
 * before any check is built, so each tool runs once per run.
 */
#include "preflight/preflight.hpp"

#include <filesystem>

#include "preflight/measure.hpp"
#include "preflight/size_text.hpp"

namespace qev::preflight {
namespace {

// These thresholds are in binary units, 500 MiB and 8 GiB, which size_text prints as "500 MB" and
// "8.0 GB".
constexpr std::uint64_t kMinimumFreeDisk = 500ull * 1024 * 1024;
constexpr std::uint64_t kRecommendedMemory = 8ull * 1024 * 1024 * 1024;
// These are macOS major versions: 14 is the oldest accepted, and the glass check passes from 26
// on.
constexpr std::uint32_t kMinimumMajor = 14;
constexpr std::uint32_t kGlassMajor = 26;

struct Measurements {
  std::string version;  // "unknown" when nothing could be read
  std::optional<std::uint32_t> major;
  bool support_writable = false;
  std::optional<std::uint64_t> memory;
  std::optional<std::uint64_t> free_disk;
  bool chrome = false;
};

// Without a home folder, a fixed folder under /tmp is used. Otherwise the folder is
// ~/Library/Application Support/<identifier>.
std::filesystem::path support_folder(const Settings& settings) {
  if (!settings.home) return "/tmp/qev-desk";
  return std::filesystem::path(*settings.home) / "Library/Application Support" /
         settings.identifier;
}

// The major is taken before "unknown" replaces an empty version, so an unread version leaves major
// empty instead of parsing the placeholder. The same folder is used for the write test and for df.
Measurements measure(const Settings& settings) {
  Measurements m;
  std::filesystem::path folder = support_folder(settings);
  m.version = macos_version(settings.tool_time_limit);
  m.major = major_version(m.version);
  if (m.version.empty()) m.version = "unknown";
  m.support_writable = support_folder_writable(folder);
  m.memory = memory_bytes(settings.tool_time_limit);
  m.free_disk = free_disk_bytes(folder, settings.tool_time_limit);
  m.chrome = is_regular_file(settings.chrome_executable);
  return m;
}

// The parameter order differs from Check's field order: id, title, fatal, ok here, against id, ok,
// fatal, title in the struct.
Check check(const char* id, const char* title, bool fatal, bool ok, std::string detail) {
  return {id, ok, fatal, title, std::move(detail)};
}

std::string disk_detail(const std::optional<std::uint64_t>& free) {
  if (!free) return "Could not read free disk.";
  if (*free >= kMinimumFreeDisk) return size_text(*free) + " free.";
  return "Only " + size_text(*free) + " free. The app is ~200 MB plus desk files.";
}

std::string memory_detail(const std::optional<std::uint64_t>& memory) {
  if (!memory) return "Could not read RAM.";
  if (*memory >= kRecommendedMemory) return size_text(*memory) + " RAM. A MacBook Air is enough.";
  return size_text(*memory) +
         " RAM. The desk will try to run; PNG export may be tight. A Pro is not required.";
}

// Both "arm64" and "aarch64" count as Apple Silicon. A measurement that could not be read fails
// its check: an unread major fails both version checks, and an unread disk or memory value fails
// that check.
std::vector<Check> checks(const Measurements& m, const Settings& s) {
  bool mac = s.os_name == "macos";
  bool apple_silicon = s.arch_name == "arm64" || s.arch_name == "aarch64";
  bool recent = m.major && *m.major >= kMinimumMajor;
  bool glass = m.major && *m.major >= kGlassMajor;
  bool disk = m.free_disk && *m.free_disk >= kMinimumFreeDisk;
  bool memory = m.memory && *m.memory >= kRecommendedMemory;
  return {
      check("os", "macOS", true, mac,
            mac ? "macOS " + m.version
                : "This build is a Mac app. " + s.os_name + " is not a supported install."),
      check("arch", "Apple Silicon", true, apple_silicon,
            apple_silicon ? "arm64. This DMG matches."
                          : "This DMG is arm64-only. " + s.arch_name +
                                " will not run it. Use an M-series Mac (Air or Pro), not Intel."),
      check("version", "macOS 14 or newer", true, recent,
            recent ? "Running " + m.version + "."
                   : "Need macOS 14 Sonoma or newer. This machine reports " + m.version + "."),
      check("glass", "Liquid Glass (macOS 26)", false, glass,
            glass ? "Native Liquid Glass is available."
                  : "macOS is older than 26. The window will use vibrancy fallback, not Liquid "
                    "Glass."),
      check("home", "Application Support is writable", true, m.support_writable,
            m.support_writable
                ? "The desk can keep its files on this Mac."
                : "Cannot write ~/Library/Application Support/" + s.identifier + "."),
      check("disk", "500 MB free disk", true, disk, disk_detail(m.free_disk)),
      check("ram", "8 GB memory (recommended)", false, memory, memory_detail(m.memory)),
      check("chrome", "Google Chrome (PNG export)", false, m.chrome,
            m.chrome ? "Chrome is at /Applications. Export can render 1920×1080."
                     : "Chrome is not in /Applications. The desk will run. Export PNG will fail "
                       "until Chrome is installed."),
  };
}

}  // namespace

Report run(const Settings& settings) {
  Measurements m = measure(settings);
  Report report;
  report.checks = checks(m, settings);
  report.ok = true;
  // ok stays true only while every check either passed or is non-fatal, so a failed ram, glass or
  // chrome check leaves it true.
  for (const Check& c : report.checks) report.ok = report.ok && (c.ok || !c.fatal);
  report.machine = settings.os_name + " / " + settings.arch_name;
  report.os = m.version;
  report.arch = settings.arch_name;
  return report;
}

}  // namespace qev::preflight
