// Starts a program, waits until the screen shows the boot page's "KELVO" mark
// in its brand blue (and not the desk's own brand blue), and reports how long that took and how
// much memory the program and its child processes hold. Used by the run command, the end-to-end
// tests and the start-up benchmark, for our app and a reference browser alike.
//
// usage: boot_probe [--timeout-ms N] [--settle-ms N] [--screenshot FILE] [--frame FILE]
//                   [--keep-running] -- PROGRAM ARGS...
// prints: loaded_ms=<n> rss_kib=<n> pss_kib=<n> pid=<n>   (exit 1 when the page never showed)
// --frame keeps the very screen on which the page was found, as a binary PPM.
// --keep-running leaves the program running afterwards, waits for it to end
// and exits with its status.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void write_ppm(XImage* image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image->width << " " << image->height << "\n255\n";
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      char rgb[3] = {static_cast<char>((pixel >> 16) & 0xFF),
                     static_cast<char>((pixel >> 8) & 0xFF), static_cast<char>(pixel & 0xFF)};
      out.write(rgb, 3);
    }
  }
}

bool brand_blue(unsigned long pixel) {
  int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return std::abs(r - 0x00) <= 3 && std::abs(g - 0x5c) <= 3 && std::abs(b - 0xe2) <= 3;
}

// Between the mark's letters: the dark page, its blue glow, or the letters'
// own soft edges; never the white of text drawn on a brand-blue button.
bool between_letters(unsigned long pixel) {
  return ((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x90;
}

// The boot page's mark is five brand-blue letters on the dark page: some row
// crosses at least five blue strokes with only the page between them. The
// desk's own brand blue (a button with white text on it) never draws that.
bool mark_row(XImage* image, int y) {
  int strokes = 0, gap = 0;
  bool in_stroke = false, gap_is_page = true;
  for (int x = 0; x < image->width; ++x) {
    unsigned long pixel = XGetPixel(image, x, y);
    if (brand_blue(pixel)) {
      if (!in_stroke) strokes = strokes > 0 && gap_is_page && gap >= 4 ? strokes + 1 : 1;
      if (strokes >= 5) return true;
      in_stroke = true;
      gap = 0;
      gap_is_page = true;
    } else {
      in_stroke = false;
      ++gap;
      gap_is_page = gap_is_page && between_letters(pixel);
    }
  }
  return false;
}

bool boot_mark_shows(Display* display, const std::string& frame) {
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image =
      XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  bool shows = false;
  for (int y = 0; y < image->height && !shows; y += 2) shows = mark_row(image, y);
  if (shows && !frame.empty()) write_ppm(image, frame);
  XDestroyImage(image);
  return shows;
}

std::map<int, int> parents() {
  std::map<int, int> parent_of;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    parent_of[std::stoi(name)] = ppid;
  }
  return parent_of;
}

std::set<int> process_tree(int root) {
  auto parent_of = parents();
  std::set<int> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : parent_of)
      if (tree.count(ppid) && tree.insert(pid).second) grew = true;
  }
  return tree;
}

// A kiB figure of one of the process's /proc files ("VmRSS:" of status;
// "Pss:" of smaps_rollup, where shared pages count once across the tree).
long figure_kib(int pid, const std::string& file, const std::string& field) {
  std::ifstream figures("/proc/" + std::to_string(pid) + "/" + file);
  std::string key;
  long value = 0;
  while (figures >> key) {
    if (key == field) {
      figures >> value;
      return value;
    }
    figures.ignore(4096, '\n');
  }
  return 0;
}

void kill_tree(int root) {
  for (int pid : process_tree(root)) kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(root, nullptr, WNOHANG) == root) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int pid : process_tree(root)) kill(pid, SIGKILL);
  waitpid(root, nullptr, 0);
}

bool take_screenshot(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    execlp("import", "import", "-window", "root", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long timeout_ms = 30000, settle_ms = 1000;
  std::string screenshot, frame;
  bool keep_running = false;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string flag = argv[i];
    if (flag == "--timeout-ms" && i + 1 < argc)
      timeout_ms = std::atol(argv[++i]);
    else if (flag == "--settle-ms" && i + 1 < argc)
      settle_ms = std::atol(argv[++i]);
    else if (flag == "--screenshot" && i + 1 < argc)
      screenshot = argv[++i];
    else if (flag == "--frame" && i + 1 < argc)
      frame = argv[++i];
    else if (flag == "--keep-running")
      keep_running = true;
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: boot_probe [options] -- PROGRAM ARGS...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "boot_probe: no display\n");
    return 2;
  }
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[i + 1], argv + i + 1);
    _exit(127);
  }
  long loaded_ms = -1;
  while (Clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "boot_probe: the program ended before the page showed\n");
      return 1;
    }
    if (boot_mark_shows(display, frame)) {
      loaded_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (loaded_ms < 0) {
    std::fprintf(stderr, "boot_probe: the page did not show within %ld ms\n", timeout_ms);
    kill_tree(child);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  long rss = 0, pss = 0;
  for (int pid : process_tree(child)) {
    rss += figure_kib(pid, "status", "VmRSS:");
    pss += figure_kib(pid, "smaps_rollup", "Pss:");
  }
  if (!screenshot.empty() && !take_screenshot(screenshot))
    std::fprintf(stderr, "boot_probe: screenshot failed\n");
  std::printf("loaded_ms=%ld rss_kib=%ld pss_kib=%ld pid=%d\n", loaded_ms, rss, pss, child);
  std::fflush(stdout);
  XCloseDisplay(display);
  if (keep_running) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  kill_tree(child);
  return 0;
}
