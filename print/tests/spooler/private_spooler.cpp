// A private print scheduler for the tests: its own folder, configuration, socket and state, one
// queue "PDF" with cups-pdf's PPD, and nothing under the system's /etc/cups read or written. It
// prints the two variables that point the spooler's tools at it, a home of their own and the
// scheduler's loopback address, then "ready", and when its standard input ends it stops the
// scheduler and removes the folder.
// The spooler's tools read the user's ~/.cups (lpoptions, client.conf): a developer's default
// printer there, one this scheduler lacks, would make lp and lpoptions refuse. Tools run with
// the empty home named here see only this scheduler.
// Each job of the queue comes out as a PDF file in the folder PDF of that home, its name holding
// the job's title. The queue's backend is a script of this folder's own rather than cups-pdf,
// whose output folder the system's /etc/cups/cups-pdf.conf decides (the home of the job's user
// as the system's user list has it): no job of a test's goes into a real home.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "folvex/platform/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using folvex_platform::process::Clock;
using folvex_platform::process::Command;

constexpr auto start_limit = 10s;  // the scheduler starts in well under a second
constexpr auto stop_limit = 10s;   // then it is killed
constexpr auto tool_limit = 30s;

bool write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// The queue's backend: the PostScript the filters make of a job, made into a PDF file by
// Ghostscript called as cups-pdf calls it, then renamed into place under the job's title (a
// waiting test never sees half a file). Without arguments it lists its device, as backends do.
// Owner-only, so that the scheduler runs it as root, as it runs cups-pdf.
std::string backend_script(const std::string& out) {
  return "#!/bin/sh\n"
         "if [ $# -eq 0 ]; then\n"
         "  echo 'file folvex-pdf \"Test PDF\" \"Test PDF\"'\n"
         "  exit 0\n"
         "fi\n"
         "out='" + out + "'\n"
         "title=$(printf '%s' \"$3\" | tr -c 'A-Za-z0-9._-' '_' | cut -c1-64)\n"
         "part=\"$out/.job-$1.part\"\n"
         "gs -q -dCompatibilityLevel=1.4 -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "
         "-sOutputFile=\"$part\" -dAutoRotatePages=/PageByPage -dAutoFilterColorImages=false "
         "-dColorImageFilter=/FlateEncode -dPDFSETTINGS=/prepress -f \"${6:--}\" >&2 || exit 1\n"
         "exec mv \"$part\" \"$out/job_$1-$title.pdf\"\n";
}

// The scheduler's programs: the system's filters, drivers and helpers, and a backend folder of
// this folder's own.
bool server_programs(const fs::path& dir) {
  const fs::path system =
      fs::exists("/usr/lib/cups/filter") ? fs::path("/usr/lib/cups") : fs::path("/usr/libexec/cups");
  std::error_code ec;
  fs::create_directories(dir / "bin" / "backend", ec);
  if (ec) return false;
  for (auto sub : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"}) {
    if (!fs::exists(system / sub)) continue;
    fs::create_directory_symlink(system / sub, dir / "bin" / sub, ec);
    if (ec) return false;
  }
  const fs::path backend = dir / "bin" / "backend" / "folvex-pdf";
  if (!write_text(backend, backend_script((dir / "home" / "PDF").string()))) return false;
  fs::permissions(backend, fs::perms::owner_all, ec);
  return !ec;
}

bool tool(const std::vector<std::string>& argv, std::string* out = nullptr) {
  const auto got = folvex_platform::process::run(Command{argv, {{"LC_ALL", "C"}, {"LANG", "C"}}},
                                                 tool_limit);
  if (!got) return false;
  if (out) *out = got->out;
  return got->exit_code == 0;
}

int fail(const std::string& why, const fs::path& dir, std::thread* watcher = nullptr,
         pid_t cupsd = -1) {
  std::cout << "failed: " << why << std::endl;
  if (watcher) {
    ::kill(cupsd, SIGKILL);
    watcher->join();
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 1;
}

// A loopback port free now, for the scheduler's network listener; 0 when none was found.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/folvex-cups-XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::cout << "failed: no folder" << std::endl;
    return 1;
  }
  const fs::path dir = pattern;
  // Filters run as user lp and must reach the configuration.
  ::chmod(dir.c_str(), 0755);
  std::error_code made;
  for (auto sub : {"state", "cache", "spool/tmp", "ppd", "home/PDF"})
    fs::create_directories(dir / sub, made);
  const std::string d = dir.string();
  // Besides its socket the scheduler listens on a loopback port: through it, the scheduler is a
  // spooler whose files are not this machine's to read, as a remote one is.
  const int port = free_port();
  const bool written =
      write_text(dir / "cups-files.conf",
                 "ServerRoot " + d + "\nStateDir " + d + "/state\nCacheDir " + d +
                     "/cache\nRequestRoot " + d + "/spool\nTempDir " + d +
                     "/spool/tmp\nErrorLog " + d + "/error_log\nAccessLog " + d +
                     "/access_log\nPageLog " + d +
                     "/page_log\nServerBin " + d +
                     "/bin\nUser lp\nGroup lp\nSystemGroup root\n"
                     // a test's own queue may print into /dev/null
                     "FileDevice Yes\n") &&
      server_programs(dir) &&
      write_text(dir / "cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port) + "\nListen " + d +
                                         "/cups.sock\nBrowsing No\nWebInterface No\n"
                                         // job control files written at once, for the tests
                                         "DirtyCleanInterval 0\n"
                                         "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                         "    Allow all\n  </Limit>\n</Policy>\n");
  if (made || !written || port == 0) return fail("could not write the configuration", dir);
  ::setenv("CUPS_SERVER", (d + "/cups.sock").c_str(), 1);
  ::setenv("CUPS_SERVERROOT", d.c_str(), 1);
  ::setenv("HOME", (d + "/home").c_str(), 1);

  auto cupsd = folvex_platform::process::Child::start(Command{
      {"cupsd", "-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"}, {}, false});
  if (!cupsd) return fail("cupsd: " + cupsd.error(), dir);
  const pid_t pid = cupsd->pid();
  // Its outputs are read (and dropped) until it ends, so that it never blocks on a full pipe.
  std::atomic<bool> ended{false};
  std::thread watcher([&ended, child = std::move(*cupsd)]() mutable {
    try {
      folvex_platform::process::Deadline never;
      (void)child.finish(never);
    } catch (...) {
    }
    ended = true;
  });

  const auto until = Clock::now() + start_limit;
  bool running = false;
  while (Clock::now() < until) {
    std::string answer;
    if (tool({"lpstat", "-r"}, &answer) && answer.find("scheduler is running") == 0) {
      running = true;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  if (!running) return fail("the scheduler did not start", dir, &watcher, pid);
  if (!tool({"lpadmin", "-p", "PDF", "-E", "-v", "folvex-pdf:/", "-m",
             "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"}) ||
      !tool({"lpadmin", "-d", "PDF"}))
    return fail("the PDF queue could not be made", dir, &watcher, pid);
  std::cout << "CUPS_SERVER=" << d << "/cups.sock\nCUPS_SERVERROOT=" << d << "\nHOME=" << d
            << "/home\nCUPS_SERVER_BY_NETWORK=127.0.0.1:" << port << "\nready" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
  }
  ::kill(pid, SIGTERM);
  const auto stop_until = Clock::now() + stop_limit;
  while (Clock::now() < stop_until && !ended) std::this_thread::sleep_for(20ms);
  if (!ended) ::kill(pid, SIGKILL);
  watcher.join();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
