#pragma once
// Running the landweave program, or any other, as a child process: exit status, standard
// output and standard error.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/TestSupport.h"

extern char** environ;

namespace landweave::test {

namespace fs = std::filesystem;

struct ChildRun {
  //! The exit status, or 128 + the signal number when a signal ended the child; -1 when it
  //! could not be started.
  int status = -1;
  std::string out;
  std::string err;
};

struct ChildOptions {
  //! A file to connect to the child's standard input; /dev/null when empty.
  fs::path standardInput;
  //! "NAME=VALUE" entries added to the inherited environment.
  std::vector<std::string> environment;
  //! Called with the child's process id once it runs, before waiting for it to end.
  std::function<void(pid_t)> whileRunning;
};

//! The inherited environment without LANDWEAVE_PLUGIN_PATH (so the program finds the plug-in
//! beside itself unless a test says otherwise), with the leak suppressions of the font stack
//! when nothing set LSAN_OPTIONS, plus `extra`, whose entries replace inherited ones of the
//! same name.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  bool haveLsanOptions = false;
  const auto replaced = [&extra](const std::string& text) {
    return std::any_of(extra.begin(), extra.end(), [&text](const std::string& entry) {
      return text.starts_with(entry.substr(0, entry.find('=') + 1));
    });
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (text.starts_with("LANDWEAVE_PLUGIN_PATH=") || replaced(text)) continue;
    if (text.starts_with("LSAN_OPTIONS=")) haveLsanOptions = true;
    entries.push_back(text);
  }
  if (!haveLsanOptions) {
    entries.push_back("LSAN_OPTIONS=suppressions=" +
                      (fs::path(LANDWEAVE_SOURCE_DIR) / "tests" / "lsan.supp").string() +
                      ":print_suppressions=0");
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

//! Runs `program` with `args` (no shell), its standard output and error going to files in a
//! folder of its own, and waits for it. `search` looks the program up in PATH.
inline ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options = {}, bool search = false) {
  const TemporaryDir capture;
  const fs::path outPath = capture.path() / "stdout";
  const fs::path errPath = capture.path() / "stderr";
  const std::string inPath =
      options.standardInput.empty() ? std::string("/dev/null") : options.standardInput.string();

  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = childEnvironment(options.environment);
  std::vector<char*> envp;
  for (std::string& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The child starts with the default handling of the interrupt signals, whatever the test
  // runner was started with.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &interrupts);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int spawned =
      search ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
             : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  ChildRun run;
  if (spawned != 0) return run;
  if (options.whileRunning) options.whileRunning(pid);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return run;
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.out = fileText(outPath);
  run.err = fileText(errPath);
  return run;
}

inline std::string programPath() { return std::string(LANDWEAVE_BINARY_DIR) + "/landweave"; }

inline ChildRun landweave(const std::vector<std::string>& args, const ChildOptions& options = {}) {
  return runChild(programPath(), args, options);
}

//! Runs the program with its standard error on a pseudo-terminal of `columns` columns (standard
//! output to a file, standard input from /dev/null) and waits for it; `err` is all the
//! terminal received, with the terminal's own line ends ("\r\n").
inline ChildRun landweaveOnTerminal(const std::vector<std::string>& args, unsigned short columns) {
  ChildRun run;
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return run;
  const int side = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
  if (side < 0) return run;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  ::ioctl(side, TIOCSWINSZ, &size);

  const TemporaryDir capture;
  const fs::path outPath = capture.path() / "stdout";
  std::vector<std::string> argvText{programPath()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = childEnvironment({"TERM=xterm"});
  std::vector<char*> envp;
  for (std::string& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, side, 2);
  posix_spawn_file_actions_addclose(&actions, side);
  posix_spawn_file_actions_addclose(&actions, terminal);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(side);
  if (spawned != 0) {
    ::close(terminal);
    return run;
  }
  // Read until every end of the terminal's other side is closed, that is until the child is
  // done: a terminal whose buffer fills up would stop it.
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      run.err.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(terminal);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return run;
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.out = fileText(outPath);
  return run;
}

//! A readable account of a run for failure messages.
inline std::string describeRun(const ChildRun& run) {
  return "status " + std::to_string(run.status) + "\n--- stdout ---\n" + run.out.substr(0, 2000) +
         "\n--- stderr ---\n" + run.err.substr(0, 2000);
}

}  // namespace landweave::test
